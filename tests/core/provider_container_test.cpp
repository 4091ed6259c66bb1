/*
 * Exercises the container that hands out the application's state holders, first with nothing
 * filled in and then over a real store in the test folder. Start-up values are gathered in
 * StartupValues and moved into the container, and the holders read the store through them. Reading
 * a value that was not supplied throws with a message naming what is absent. The last test covers
 * the translated text that notices carry.
 */
#include "async_test.h"
#include "core/favorites/favorites_notifier.h"
#include "core/history/power_history_notifier.h"
#include "core/identity/security_context_notifier.h"
#include "core/network_log/network_log_notifier.h"
#include "core/persistence/init_persistence.h"
#include "core/providers/home_tab_notifier.h"
#include "core/providers/provider_container.h"
#include "core/providers/ui_notice_notifier.h"
#include "core/providers/ui_text.h"
#include "core/settings/settings_notifier.h"
#include "core_test_support.h"
#include "translations.h"

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace tavrimex::test;

namespace {

// Runs the read and returns the exception's text. The marker for a read that did not throw matches
// no expected message, so an unexpected success shows up as a failed comparison.
template <typename F> std::string errorOf(F&& read) {
    try {
        read();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no error>";
}

using ProviderContainerTest = StoreTest;

} // namespace

TEST(ProviderContainerDefaultsTest, StartUpValuesFailUntilFilledIn) {
    ProviderContainer c;
    EXPECT_EQ(errorOf([&] { c.settings(); }), "persistenceProvider not initialized");
    EXPECT_EQ(errorOf([&] { c.favorites(); }), "persistenceProvider not initialized");
    EXPECT_EQ(errorOf([&] { c.deviceRawInfo(); }), "deviceRawInfoProvider not initialized");
    // deviceInfo is derived from the raw value, so it fails with the raw value's message and not
    // one of its own.
    EXPECT_EQ(errorOf([&] { c.deviceInfo(); }), "deviceRawInfoProvider not initialized");
    EXPECT_EQ(errorOf([&] { c.dynamicColors(); }), "not initialized");
    EXPECT_TRUE(c.arguments().isEmpty());
    EXPECT_EQ(c.homeTab().state(), HomeTab::power);
    // The tab and the network log depend on no start-up value and work in an empty container.
    c.homeTab().dispatch({HomeTab::devices});
    EXPECT_EQ(c.homeTab().state(), HomeTab::devices);
    EXPECT_TRUE(c.networkLog().state().isEmpty());
}

TEST(ProviderContainerDefaultsTest, NoticesCountFromOne) {
    ProviderContainer c;
    EXPECT_FALSE(c.uiNotices().state());
    // The counter has to be attached before the first post, or it would miss that change.
    ChangeCounter changed(&c.uiNotices());
    c.postInfoNotice(UiText{QStringLiteral("powerActions.portChanged"), {}});
    c.postErrorNotice(UiText{QStringLiteral("powerActions.portChanged"), {}});
    ASSERT_TRUE(c.uiNotices().state());
    // Only the latest notice is held. Its running number 2 sets it apart from the first, and the
    // final true marks it as an error.
    EXPECT_EQ(*c.uiNotices().state(), (UiNotice{2, QStringLiteral("powerActions.portChanged"), {}, true}));
    EXPECT_EQ(changed.count(), 2) << "the same text twice is two notices";
}

TEST_F(ProviderContainerTest, HoldersReadTheMigratedStore) {
    PersistenceOptions options;
    options.folderPath = folder();
    // The computer name and the identity are supplied by the test, so the values stored on first
    // start are known and can be compared below.
    options.computerName = [] { return QStringLiteral("desk"); };
    options.createIdentity = [](const QString&) { return sharedIdentity(); };
    StartupValues values;
    values.persistence = runTask(initPersistence(options));
    values.deviceRawInfo = DeviceInfo{DeviceType::windows, QStringLiteral("Windows")};
    values.buildDeviceType = DeviceType::linux;
    values.arguments = {QStringLiteral("-v")};
    // An invalid QVariant still counts as a supplied value. Reading it succeeds, whereas the
    // container without start-up values throws "not initialized".
    values.dynamicColors = QVariant();
    ProviderContainer c(std::move(values));

    EXPECT_EQ(c.settings().state().deviceName, QStringLiteral("desk"));
    EXPECT_EQ(c.settings().state().primaryColor, ArgbColor{kDefaultPrimaryColor});
    EXPECT_EQ(c.securityContext().state(), sharedIdentity());
    EXPECT_TRUE(c.favorites().state().isEmpty());
    EXPECT_TRUE(c.history().state().isEmpty());
    EXPECT_EQ(c.deviceInfo().deviceModel, QStringLiteral("Windows"));
    EXPECT_EQ(c.deviceInfo().deviceType, DeviceType::linux) << "the build's own type over the raw one";
    EXPECT_EQ(c.arguments(), QStringList{QStringLiteral("-v")});
    EXPECT_FALSE(c.dynamicColors().isValid());
    EXPECT_EQ(&c.settings(), &c.settings()) << "one holder for the life of the container";

    // The history reads the settings at each write.
    runTask(c.settings().setSaveHistory(false));
    runTask(c.history().recordPowerHistory(PowerHistoryEntry{}));
    EXPECT_TRUE(c.history().state().isEmpty());
    runTask(c.settings().setSaveHistory(true));
    runTask(c.history().recordPowerHistory(PowerHistoryEntry{}));
    // The count is one and not two: the entry recorded while saving was off was discarded, not
    // held back for later.
    EXPECT_EQ(c.history().state().size(), 1);
}

// The store is opened without running initPersistence, so no identity was ever written. Building
// the container still succeeds, and the error comes only when the holder is asked for.
TEST_F(ProviderContainerTest, IdentityHolderFailsOnAStoreWithoutIdentity) {
    StartupValues values;
    values.persistence = PersistenceService(openStore(), false);
    ProviderContainer c(std::move(values));
    EXPECT_THROW(c.securityContext(), IdentityError);
}

// A notice reaches the screens as key and arguments; the translation fills a reason that is
// itself a catalogue text, and a plain failure text stays exactly as it came.
TEST(UiTextTest, TranslatesNestedKeysAndKeepsPlainTexts) {
    const Translations english;
    const UiText reason{QStringLiteral("historyTab.reasons.noPermission"), {}};
    // The device is deliberately named like a placeholder. If arguments were filled in one after
    // another over the growing text, the reason would also replace the device name.
    const UiText failed{
        QStringLiteral("notifications.failed.sleep"),
        {{QStringLiteral("device"), QStringLiteral("{error}")}, {QStringLiteral("error"), reason.nested()}}};
    EXPECT_EQ(translateUiText(english, failed),
              QStringLiteral("Sleep command from {error} failed: ") + translateUiText(english, reason))
        << "an inserted device name is never read for placeholders";
    // An empty translation would let the comparison above pass without showing any reason text.
    EXPECT_FALSE(translateUiText(english, reason).isEmpty());
    // Plain text takes no part in the catalogue lookup or in placeholder filling, so its braces
    // survive.
    EXPECT_EQ(translateUiText(english, UiText::plain(QStringLiteral("Port {n} in use"))),
              QStringLiteral("Port {n} in use"));
}
