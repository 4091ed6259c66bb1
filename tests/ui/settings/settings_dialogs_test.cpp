/*
 * Checks what the network and colour dialogs store, and that a wiped store stays empty. The tests
 * fill in a flow's fields or call its actions, run the returned tasks to their end, and then
 * compare the settings state, the store and the backend log. A task starts running when it is
 * called, so some tests act between that call and runTask() to hit a half-finished operation. The
 * network dialog writes on save, while the colour dialog writes on each pick and undoes that on
 * cancel.
 */
#include "async_test.h"
#include "settings_test_support.h"
#include "ui/settings/network_settings_flow.h"
#include "ui/settings/primary_color_flow.h"
#include "ui/settings/settings_page_flow.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace tavrimex::test;

namespace {

class NetworkDialogTest : public SettingsFixture {
protected:
    // The callback gets the port after a save. It may be left empty, as the tests that do not look
    // at the restart do.
    std::unique_ptr<NetworkSettingsFlow> dialog(std::function<void(int)> stored = {}) {
        return std::make_unique<NetworkSettingsFlow>(settings, texts(), scriptedBackend(log), toast,
                                                     std::move(stored));
    }
};

} // namespace

TEST_F(NetworkDialogTest, OpensWithTheStoredValues) {
    runTask(settings.setMulticastPort(5000));
    runTask(settings.setScanIpRange(QStringLiteral("10.0.0.1-9")));
    runTask(settings.setMdnsScan(false));
    const auto d = dialog();
    EXPECT_EQ(d->fields.port, QStringLiteral("41285"));
    // The two stored parts are shown as one text, the group and the port joined by a colon.
    EXPECT_EQ(d->fields.multicast, QStringLiteral("224.0.0.192:5000"));
    EXPECT_EQ(d->fields.ipRange, QStringLiteral("10.0.0.1-9"));
    EXPECT_FALSE(d->fields.mdnsScan);
}

TEST_F(NetworkDialogTest, OkStoresEverythingAndABadRangeOnlyKeepsTheOldRange) {
    runTask(settings.setScanIpRange(QStringLiteral("10.0.0.1-9")));
    runTask(settings.setMulticastPort(5000));
    // Starts empty, so a callback that never ran cannot pass for one that delivered a port.
    std::optional<int> restartedWith;
    auto d = dialog([&](int port) { restartedWith = port; });
    // 70000 is above the highest port, 65535, and the save ends up with 41285. The multicast text
    // is split: its group is stored, while "abc" is no port, so the stored 5000 is removed. The
    // range runs backwards from 20 to 10, which leaves the old range in place and shows a toast
    // without stopping the rest.
    d->fields.port = QStringLiteral("70000");
    d->fields.multicast = QStringLiteral("239.1.2.3:abc");
    d->fields.ipRange = QStringLiteral("192.168.0.20-10");
    d->fields.multicastScan = false;
    d->fields.fullNetScan = false;
    EXPECT_EQ(runTask(d->save()), 41285);
    EXPECT_EQ(settings.state().port, 41285);
    EXPECT_EQ(settings.state().multicastGroup, QStringLiteral("239.1.2.3"));
    EXPECT_EQ(settings.state().multicastPort, std::nullopt);
    EXPECT_FALSE(store->contains(QStringLiteral("multicast_port")));
    EXPECT_FALSE(settings.state().multicastScan);
    EXPECT_FALSE(settings.state().fullNetScan);
    EXPECT_EQ(settings.state().scanIpRange, QStringLiteral("10.0.0.1-9"));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Invalid IP range")});
    EXPECT_EQ(restartedWith, 41285);

    d->fields.port = QStringLiteral("8080");
    // An empty range is a valid entry, unlike a malformed one: it clears the stored range.
    d->fields.ipRange = QString();
    EXPECT_EQ(runTask(d->save()), 8080);
    EXPECT_EQ(settings.state().scanIpRange, std::nullopt);
    EXPECT_EQ(restartedWith, 8080);
}

// Once OK has started, closing the dialog must not leave half the values stored while the
// server keeps running on the old ones.
TEST_F(NetworkDialogTest, ClosingDuringOkStillStoresEverythingAndRestarts) {
    SettingsPageFlow page(settings, texts(), scriptedBackend(log), {}, toast);
    const Lifetime pageAlive = page.lifetime();
    // The callback returns nothing, so the restart tasks are kept here until the test can run them
    // to their end.
    std::vector<QCoro::Task<>> restarts;
    auto d = dialog([&](int) { restarts.push_back(page.networkSettingsStored()); });
    d->fields.port = QStringLiteral("8080");
    d->fields.multicast = QStringLiteral("239.1.2.3:6000");
    d->fields.ipRange = QStringLiteral("bad");
    d->fields.mdnsScan = false;
    // The save is already under way when this call returns. The task must therefore hold what it
    // needs itself, as the dialog is destroyed on the next line.
    auto save = d->save();
    d.reset(); // closed while the first store is still on its way to the file
    EXPECT_EQ(runTask(std::move(save)), 8080);
    EXPECT_EQ(settings.state().port, 8080);
    EXPECT_EQ(settings.state().multicastPort, 6000);
    EXPECT_FALSE(settings.state().mdnsScan);
    // The value has to be found through a reopened store too, not just in the state held in
    // memory.
    EXPECT_EQ(reopened()->getInt(QStringLiteral("port")), 8080);
    EXPECT_TRUE(toasts.isEmpty()); // the bad range's toast belongs to the closed dialog
    ASSERT_EQ(restarts.size(), 1u);
    runTask(std::move(restarts[0]));
    ASSERT_EQ(log->restarts.size(), 1u);
    EXPECT_EQ(log->restarts[0].second, 8080);
    // The order matters: the server restarts first, then the nearby list is reset, and multicast
    // restarts before the scan begins.
    EXPECT_EQ(log->steps, (QStringList{"restart", "resetNearby", "restartMulticast", "lightScan"}));
}

TEST_F(NetworkDialogTest, FirewallStepTakesTheTypedTexts) {
    // The stored port differs from the typed one, so the log shows which of the two was passed on.
    runTask(settings.setPort(9000));
    auto d = dialog();
    d->fields.port = QStringLiteral("8080");
    d->fields.multicast = QStringLiteral("224.0.0.192:5000");
    const FirewallResult result = runTask(d->updateFirewallRules());
    EXPECT_FALSE(result.ok);
    ASSERT_EQ(log->firewall.size(), 1u);
    EXPECT_EQ(log->firewall[0], std::make_pair(QStringLiteral("8080"), QStringLiteral("224.0.0.192:5000")));
    EXPECT_EQ(settings.state().port, 9000); // nothing stored
}

namespace {
class ColorDialogTest : public SettingsFixture {};
} // namespace

TEST_F(ColorDialogTest, EveryPickIsStoredAndCancelRestoresTheOpeningColour) {
    // Runs once with a stored colour and once with none, since cancel has to restore the absence
    // of a colour as well.
    for (const std::optional<ArgbColor> opening :
         {std::optional<ArgbColor>(ArgbColor{0xFF00897B}), std::optional<ArgbColor>()}) {
        runTask(settings.setPrimaryColor(opening));
        PrimaryColorFlow dialog(settings, ArgbColor{0xFF0061A4});
        runTask(dialog.pick(ArgbColor{0xFF112233}));
        EXPECT_EQ(reopened()->getInt(QStringLiteral("primary_color")), 0xFF112233);
        runTask(dialog.pick(ArgbColor{0xFF445566}));
        EXPECT_EQ(settings.state().primaryColor, ArgbColor{0xFF445566});
        EXPECT_EQ(dialog.currentColor().value, 0xFF445566u);
        runTask(dialog.cancel());
        // Cancel goes back past both picks to the opening colour, not to the previous pick
        // 0xFF112233. With no opening colour the key is removed instead of being written.
        EXPECT_EQ(settings.state().primaryColor, opening);
        EXPECT_EQ(store->contains(QStringLiteral("primary_color")), opening.has_value());
    }
}

TEST_F(ColorDialogTest, DismissalKeepsAndTheToggleSwitchesDynamic) {
    runTask(settings.setPrimaryColor(ArgbColor{0xFFE64A19}));
    {
        PrimaryColorFlow dialog(settings, std::nullopt);
        EXPECT_FALSE(dialog.dynamicChecked());
        runTask(dialog.toggleDynamic());
        EXPECT_TRUE(dialog.dynamicChecked());
        // Dynamic is stored as a missing key, not as a value of its own.
        EXPECT_FALSE(store->contains(QStringLiteral("primary_color")));
        EXPECT_EQ(dialog.currentColor().value, 0xFFE64A19u);
        runTask(dialog.toggleDynamic());
        runTask(dialog.pick(ArgbColor{0xFF123456}));
    } // dismissed: nothing undone
    // The dialog was destroyed without a cancel, and its last pick is still stored.
    EXPECT_EQ(reopened()->getInt(QStringLiteral("primary_color")), 0xFF123456);
}

namespace {
class StoreResetTest : public SettingsFixture {};
} // namespace

TEST_F(StoreResetTest, AWriteMadeInTheSameTurnAsTheResetIsNotStoredEither) {
    runTask(store->setString(QStringLiteral("alias"), QStringLiteral("Desk")));
    // Both operations are started before either is awaited. Awaiting the reset first would test a
    // later write, not one from the same turn.
    auto wipe = persistence.reset();
    auto late = store->setString(QStringLiteral("history"), QStringLiteral("[]"));
    runTask(std::move(wipe));
    runTask(std::move(late));
    // Flushing gives a write that was wrongly kept the chance to reach the file before the checks.
    runTask(store->flush());
    EXPECT_TRUE(store->sealed());
    EXPECT_TRUE(store->keys().isEmpty());
    EXPECT_TRUE(reopened()->keys().isEmpty());
}
