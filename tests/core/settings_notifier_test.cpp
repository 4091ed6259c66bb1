/*
 * Checks that settings changed through a notifier reach its state, the settings file and, for the
 * language, the switcher, and that bad input ends as a default, an unset value or an exception.
 * The fixture gives the notifier a store and keeps its own pointer, so a test can compare the
 * state with the keys beneath it. A second SettingsStore on the same folder plays the part of a
 * restart. Setters return tasks, and runTask drives a task to its end and lets its error out.
 */
#include "async_test.h"
#include "core/settings/settings_keys.h"
#include "core/settings/settings_notifier.h"
#include "core/settings/settings_reader.h"
#include "core_test_support.h"

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace tavrimex::test;

namespace {

class SettingsNotifierTest : public StoreTest {
protected:
    // Opens the store anew on each call, so a file planted with writeRawFile has to be there
    // first. Keeping the pointer in the member lets a test read the keys the notifier wrote.
    std::unique_ptr<SettingsNotifier> makeNotifier() {
        store = openStore();
        return std::make_unique<SettingsNotifier>(PersistenceService(store, false), switcher);
    }
    QString k(const char* key) { return QString::fromLatin1(key); }

    std::shared_ptr<SettingsStore> store;
    std::shared_ptr<RecordingSwitcher> switcher = std::make_shared<RecordingSwitcher>();
};

} // namespace

TEST_F(SettingsNotifierTest, EmptyStoreGivesTheDefaults) {
    const SettingsState s = makeNotifier()->state();
    EXPECT_EQ(s, SettingsState{});
    // The whole text is compared, so another printed field or another order fails here. Unset
    // optionals print as null, and showToken has no entry.
    EXPECT_EQ(settingsStateToString(s),
              QStringLiteral(
                  "SettingsState(deviceName: My Device, port: 41285, multicastScan: true, mdnsScan: true, "
                  "multicastGroup: 224.0.0.192, multicastPort: null, fullNetScan: true, scanIpRange: null, "
                  "themeMode: AppThemeMode.system, primaryColor: null, locale: null, autostart: true, "
                  "closeToTray: true, historyDepth: 200, saveHistory: true, blockUnpaired: false, "
                  "hideUnpaired: false, confirmPowerActions: true, allowWakeOnLan: true, "
                  "hideDeviceTypes: 0)"));
}

TEST_F(SettingsNotifierTest, EverySettingSurvivesARestartOfTheStore) {
    auto n = makeNotifier();
    // Counting starts after construction. The twenty values set below all differ from their
    // defaults, so one notification per setter is expected.
    ChangeCounter changed(n.get());
    runTask(n->setDeviceName(QStringLiteral("Büro \"PC\"")));
    runTask(n->setPort(50123));
    runTask(n->setMulticastScan(false));
    runTask(n->setMdnsScan(false));
    runTask(n->setMulticastGroup(QStringLiteral("239.1.2.3")));
    runTask(n->setMulticastPort(50124));
    runTask(n->setFullNetScan(false));
    runTask(n->setScanIpRange(QStringLiteral("10.0.0.1-10.0.0.20")));
    runTask(n->setThemeMode(AppThemeMode::dark));
    runTask(n->setPrimaryColor(ArgbColor{kDefaultPrimaryColor}));
    runTask(n->setLocale(QStringLiteral("zh-Hant")));
    runTask(n->setAutostart(false));
    runTask(n->setCloseToTray(false));
    runTask(n->setHistoryDepth(5000));
    runTask(n->setSaveHistory(false));
    runTask(n->setBlockUnpaired(true));
    runTask(n->setHideUnpaired(true));
    runTask(n->setConfirmPowerActions(false));
    runTask(n->setAllowWakeOnLan(false));
    // The list becomes a bit mask in which a repeated type counts once: mac and windows give 12,
    // and the second mac adds nothing.
    runTask(n->setHiddenDeviceTypes({DeviceType::mac, DeviceType::windows, DeviceType::mac}));
    EXPECT_EQ(changed.count(), 20);

    const SettingsState expected = n->state();
    EXPECT_NE(expected, SettingsState{});
    EXPECT_EQ(expected.hideDeviceTypes, 12);
    // The stored integer 4293282329 is 0xFFE64A19, read as alpha, red, green, blue: E6 is 230, 4A
    // is 74, 19 is 25 and FF is 255. A signed 32-bit integer could not hold it.
    EXPECT_EQ(expected.primaryColor->red(), 230);
    EXPECT_EQ(expected.primaryColor->green(), 74);
    EXPECT_EQ(expected.primaryColor->blue(), 25);
    EXPECT_EQ(expected.primaryColor->alpha(), 255);
    SettingsStore reopened(folder());
    EXPECT_EQ(loadSettings(reopened), expected);
    EXPECT_EQ(reopened.getString(k("locale")), QStringLiteral("zh-Hant"));
    EXPECT_EQ(reopened.getString(k("theme_mode")), QStringLiteral("dark"));
    EXPECT_EQ(reopened.getInt(k("primary_color")), 4293282329LL);
    EXPECT_EQ(reopened.getInt(k("history_depth")), 5000);

    // Clearing the optional ones removes their keys.
    runTask(n->setMulticastPort(std::nullopt));
    runTask(n->setScanIpRange(std::nullopt));
    runTask(n->setPrimaryColor(std::nullopt));
    runTask(n->setLocale(std::nullopt));
    SettingsStore cleared(folder());
    for (const char* key : {"multicast_port", "scan_ip_range", "primary_color", "locale"}) {
        EXPECT_FALSE(cleared.contains(k(key))) << key;
    }
    EXPECT_EQ(loadSettings(cleared), n->state());
}

TEST_F(SettingsNotifierTest, PortsOutsideTheirRangeAreNeverStored) {
    auto n = makeNotifier();
    struct Case {
        int given;
        int stored;
    };
    // A port outside 1 to 65535 is replaced by the default 41285, and that default is written out:
    // after 0 on an empty store the key exists. Both ends of the range are taken as given.
    for (const Case c :
         {Case{0, 41285}, Case{65536, 41285}, Case{-5, 41285}, Case{65535, 65535}, Case{1, 1}}) {
        runTask(n->setPort(c.given));
        EXPECT_EQ(store->getInt(k("port")), c.stored) << c.given;
        EXPECT_EQ(n->state().port, c.stored);
    }
    runTask(n->setMulticastPort(5000));
    // The optional port has no default number to fall back on, so 70000 removes the key and drops
    // the 5000 set before it.
    runTask(n->setMulticastPort(70000));
    EXPECT_FALSE(store->contains(k("multicast_port")));
    EXPECT_EQ(n->state().multicastPort, std::nullopt);
    runTask(n->setHiddenDeviceTypes({DeviceType::thisDevice}));
    EXPECT_EQ(store->getInt(k("hide_device_types")), 64);
    runTask(n->setHiddenDeviceTypes({}));
    EXPECT_EQ(store->getInt(k("hide_device_types")), 0);
}

TEST_F(SettingsNotifierTest, StoredValuesAreReadByTheSameRules) {
    // Values are repaired one by one on loading: port 0 becomes 41285, multicast port 70000
    // becomes unset, and "Light" with a capital gives system. An empty alias stays empty instead
    // of becoming My Device.
    writeRawFile(
        R"({"port":0,"multicast_port":70000,"theme_mode":"Light","locale":"zh-Hant","primary_color":4293282329,
                     "history_depth":3,"alias":"","hide_device_types":12})");
    SettingsState s = makeNotifier()->state();
    EXPECT_EQ(s.port, 41285);
    EXPECT_EQ(s.multicastPort, std::nullopt);
    EXPECT_EQ(s.themeMode, AppThemeMode::system);
    EXPECT_EQ(s.locale, QStringLiteral("zh-Hant"));
    EXPECT_EQ(s.primaryColor, ArgbColor{0xFFE64A19});
    EXPECT_EQ(s.historyDepth, 3) << "not clamped here";
    EXPECT_EQ(s.deviceName, QString());
    EXPECT_EQ(s.hideDeviceTypes, 12);

    writeRawFile(R"({"locale":"xx-Yyyy","theme_mode":"dark"})");
    s = makeNotifier()->state();
    EXPECT_EQ(s.locale, std::nullopt);
    EXPECT_EQ(s.themeMode, AppThemeMode::dark);
}

// A hand-edited file must never stop the start-up: keys of the wrong kind read as defaults.
TEST_F(SettingsNotifierTest, WrongKindedKeysReadAsAbsent) {
    // A history depth of 2.5 has no integer value, so it counts as the wrong kind. For
    // save_history a 0 is a number, not false, and gives the default true.
    writeRawFile(R"({"alias":5,"port":"41286","multicast_scan":"no","history_depth":2.5,"primary_color":"red",
                     "locale":3,"hide_device_types":[1],"save_history":0})");
    LogCapture logs;
    EXPECT_EQ(makeNotifier()->state(), SettingsState{});
    EXPECT_TRUE(
        logs.contains(QStringLiteral("Persistence"), QtWarningMsg, QStringLiteral("\"save_history\"")));
}

TEST_F(SettingsNotifierTest, OverlappingSettersKeepEveryField) {
    auto n = makeNotifier();
    // All three setters are started before any is awaited, and they are awaited in another order.
    // A setter that saved a whole state copied before its wait would bring back the old values of
    // the other two fields.
    auto a = n->setDeviceName(QStringLiteral("A"));
    auto b = n->setPort(5000);
    auto c = n->setSaveHistory(false);
    runTask(std::move(c));
    runTask(std::move(a));
    runTask(std::move(b));
    EXPECT_EQ(n->state().deviceName, QStringLiteral("A"));
    EXPECT_EQ(n->state().port, 5000);
    EXPECT_FALSE(n->state().saveHistory);
}

TEST_F(SettingsNotifierTest, FailedWriteFailsTheSetterAndKeepsTheRecord) {
    auto n = makeNotifier();
    breakWrites();
    ChangeCounter changed(n.get());
    EXPECT_THROW(runTask(n->setPort(5000)), SettingsStoreError);
    EXPECT_EQ(n->state().port, 41285);
    // The language is switched only once its tag is stored.
    EXPECT_THROW(runTask(n->setLocale(QStringLiteral("de"))), SettingsStoreError);
    EXPECT_TRUE(switcher->calls.empty());
    EXPECT_EQ(n->state().locale, std::nullopt);
    // Two setters failed, so listeners must not have heard of values that never reached the file.
    EXPECT_EQ(changed.count(), 0);

    repairWrites();
    runTask(n->setLocale(QStringLiteral("de")));
    ASSERT_EQ(switcher->calls.size(), 1u);
    EXPECT_EQ(switcher->calls[0], QStringLiteral("de"));
    EXPECT_EQ(n->state().locale, QStringLiteral("de"));
    runTask(n->setLocale(std::nullopt));
    EXPECT_EQ(switcher->calls.back(), std::nullopt);
    // An unknown tag is an error for the caller who sets it, while one found in the file just
    // loads as unset.
    EXPECT_THROW(runTask(n->setLocale(QStringLiteral("klingon"))), std::invalid_argument);
}

TEST_F(SettingsNotifierTest, ShowTokenDefaultsToTheApplicationTokenAndRoundTrips) {
    auto n = makeNotifier();
    EXPECT_EQ(n->state().showToken, QStringLiteral("com.kestro.tavrimex.app"));
    EXPECT_EQ(n->state().showToken.size(), 23);

    runTask(n->setShowToken(QStringLiteral("my.own.token")));
    EXPECT_EQ(n->state().showToken, QStringLiteral("my.own.token"));
    SettingsStore reopened(folder());
    EXPECT_EQ(reopened.getString(k("show_token")), QStringLiteral("my.own.token"));
    EXPECT_EQ(loadSettings(reopened).showToken, QStringLiteral("my.own.token"));

    // An empty token would admit any local caller: refused, nothing written.
    EXPECT_THROW(runTask(n->setShowToken(QString())), std::invalid_argument);
    EXPECT_EQ(n->state().showToken, QStringLiteral("my.own.token"));
    EXPECT_EQ(SettingsStore(folder()).getString(k("show_token")), QStringLiteral("my.own.token"));
}
