/*
 * Runs the view models of the network dialog, the settings page and the colour dialog on a
 * settings object that outlives them, with a scripted backend whose log records the steps asked of
 * it. Most tests start a change with a setter, save() or pick(), turn the event loop until a
 * signal or the state shows it has landed, and then compare. Results are read from
 * settings.state() and often once more through reopened(), so a value that changed in memory but
 * was not persisted is caught. The toasts list gathers the messages meant for the user and has to
 * be cleared where one test looks at it more than once.
 */
#include "async_test.h"
#include "core/history/power_history_notifier.h"
#include "i18n/translation_factory.h"
#include "platform/firewall.h"
#include "settings_test_support.h"
#include "ui/settings/network_settings_dialog_view_model.h"
#include "ui/settings/primary_color_dialog_view_model.h"
#include "ui/settings/settings_page_view_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace tavrimex::test;

namespace {

class NetworkDialogModelTest : public SettingsFixture {
protected:
    // Each call builds a new dialog on the same settings, log and toasts. With no argument the
    // stored callback is an empty function, so save() has to work without one.
    std::unique_ptr<NetworkSettingsDialogViewModel> model(std::function<void(int)> stored = {}) {
        return std::make_unique<NetworkSettingsDialogViewModel>(settings, texts(), scriptedBackend(log),
                                                                toast, std::move(stored));
    }
    // OK pressed; waits for the dialog's end.
    int ok(NetworkSettingsDialogViewModel& m) {
        // The spy is attached before save(), or a signal sent during the call itself would be
        // missed.
        QSignalSpy saved(&m, &NetworkSettingsDialogViewModel::saved);
        m.save();
        // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and cannot stand
        // in a function that returns int.
        EXPECT_TRUE(runLoopUntil([&] { return saved.count() == 1; }));
        // After a timeout there is no signal to read; -1 matches no port in the tables, so the
        // caller's comparison fails too instead of indexing an empty list.
        return saved.isEmpty() ? -1 : saved.at(0).at(0).toInt();
    }
};

} // namespace

// The typed texts as OK stores them, through the dialog's own fields; a field whose switch
// is off is still read.
TEST_F(NetworkDialogModelTest, TypedTextsAsStored) {
    struct Case {
        const char* name;
        QString port, multicast, range;
        int storedPort;
        QString group;
        // Empty means that no multicast port may be left in the settings, not that the earlier one
        // stays.
        std::optional<int> multicastPort;
        std::optional<QString> storedRange;
        bool toast;
    };
    const QString g = QStringLiteral("224.0.0.192");
    // A valid range stored before each row, so that a refused text (the range stays) can be told
    // from an emptied field (the range is removed).
    const QString old = QStringLiteral("10.0.0.1-9");
    // The three fields treat bad input differently. Ports 0 and 70000 lie outside 1-65535 and end
    // as 41285 without a message. A bad multicast port is dropped while its group is kept. A bad
    // range, such as 20-10 with its end before its start, leaves the old range in place and is the
    // one case with a toast.
    const Case cases[] = {
        {"port 0", "0", g, "", 41285, g, std::nullopt, std::nullopt, false},
        {"port 70000", "70000", g, "", 41285, g, std::nullopt, std::nullopt, false},
        {"port empty", "", g, "", 41285, g, std::nullopt, std::nullopt, false},
        {"port 8080", " 8080 ", g, "", 8080, g, std::nullopt, std::nullopt, false},
        {"group and port", "41285", g + ":5000", "", 41285, g, 5000, std::nullopt, false},
        {"multicast port 0", "41285", g + ":0", "", 41285, g, std::nullopt, std::nullopt, false},
        {"multicast port abc", "41285", g + ":abc", "", 41285, g, std::nullopt, std::nullopt, false},
        {"multicast emptied", "41285", "", "", 41285, "", std::nullopt, std::nullopt, false},
        {"range stored", "41285", g, "192.168.0.10-20", 41285, g, std::nullopt, "192.168.0.10-20", false},
        {"range backwards", "41285", g, "192.168.0.20-10", 41285, g, std::nullopt, old, true},
        {"range garbage", "41285", g, "lan", 41285, g, std::nullopt, old, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one settings object, so each starts from the same range and from
        // multicast port 4000. Without the 4000, a row expecting no port would pass even if the
        // dialog never cleared it.
        runTask(settings.setScanIpRange(old));
        runTask(settings.setMulticastPort(4000));
        toasts.clear();
        // Built after the two resets, because the dialog takes its opening texts from the
        // settings.
        auto m = model();
        m->setMulticastScan(false);
        m->setFullNetScan(false);
        m->setPort(c.port);
        m->setMulticast(c.multicast);
        m->setIpRange(c.range);
        EXPECT_EQ(ok(*m), c.storedPort);
        EXPECT_EQ(settings.state().port, c.storedPort);
        EXPECT_EQ(settings.state().multicastGroup, c.group);
        EXPECT_EQ(settings.state().multicastPort, c.multicastPort);
        EXPECT_EQ(settings.state().scanIpRange, c.storedRange);
        EXPECT_EQ(toasts, c.toast ? QStringList{QStringLiteral("Invalid IP range")} : QStringList{});
        EXPECT_FALSE(settings.state().multicastScan);
        EXPECT_FALSE(settings.state().fullNetScan);
        // The state above lives in memory; this reads the port back from the store.
        EXPECT_EQ(reopened()->getInt(QStringLiteral("port")), c.storedPort);
    }
}

TEST_F(NetworkDialogModelTest, OpensWithTheStoredValuesAndOkRunsOnce) {
    runTask(settings.setMulticastPort(5000));
    runTask(settings.setMdnsScan(false));
    auto m = model();
    EXPECT_EQ(m->port(), QStringLiteral("41285"));
    // The group and its port are stored apart but share one field, joined by a colon.
    EXPECT_EQ(m->multicast(), QStringLiteral("224.0.0.192:5000"));
    EXPECT_FALSE(m->mdnsScan());

    // Nothing is stored before OK.
    m->setPort(QStringLiteral("9000"));
    EXPECT_EQ(settings.state().port, 41285);

    int storedCalls = 0;
    // A second dialog beside m, whose unsaved 9000 must not show up here.
    auto counted = model([&](int) { ++storedCalls; });
    QSignalSpy saved(counted.get(), &NetworkSettingsDialogViewModel::saved);
    counted->save();
    // The flag has to be up when save() returns, before the loop has turned: the second save()
    // arrives in just that gap and has to be ignored.
    EXPECT_TRUE(counted->saving());
    counted->save(); // Enter and OK at once
    ASSERT_TRUE(runLoopUntil([&] { return saved.count() == 1; }));
    // A wrongly started second save would end later than the first, so the loop runs on a little
    // before the counts are compared.
    runLoopFor(std::chrono::milliseconds(20));
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(storedCalls, 1);
    EXPECT_FALSE(counted->saving());
}

// Closing the dialog while OK stores must neither cut the stores short nor keep the server
// on the old port: every value lands, and the server restarts with the stored port even
// when the settings page has gone too.
TEST_F(NetworkDialogModelTest, ClosedDuringOkStoresAllAndRestartsWithTheStoredPort) {
    auto page = std::make_unique<SettingsPageFlow>(settings, texts(), scriptedBackend(log),
                                                   TextInputDialogFn{}, toast);
    // The callback is taken from the page while it lives but is needed after the page is gone, so
    // it must not lean on the page object.
    auto m = model(page->networkSettingsStoredCallback());
    m->setPort(QStringLiteral("8080"));
    m->setMulticast(QStringLiteral("239.1.2.3:6000"));
    // A refused range must not hold back the other values. It would also raise a toast if the
    // dialog were still there, which gives the empty toasts check at the end its meaning.
    m->setIpRange(QStringLiteral("nonsense"));
    m->setMdnsScan(false);
    m->save();
    // Both objects go before the loop has turned once since save(), so whatever save() left
    // waiting has to finish without them.
    m.reset();
    page.reset();
    // The saved signal cannot be awaited here, since its sender is destroyed; the fourth logged
    // step marks the end instead.
    ASSERT_TRUE(runLoopUntil([&] { return log->steps.size() == 4; }));
    // The order counts as well as the set: the server restarts first and the scan comes last.
    EXPECT_EQ(log->steps, (QStringList{"restart", "resetNearby", "restartMulticast", "lightScan"}));
    ASSERT_EQ(log->restarts.size(), 1u);
    EXPECT_EQ(log->restarts[0].second, 8080);
    const auto stored = reopened();
    EXPECT_EQ(stored->getInt(QStringLiteral("port")), 8080);
    EXPECT_EQ(stored->getString(QStringLiteral("multicast_group")), QStringLiteral("239.1.2.3"));
    EXPECT_EQ(stored->getInt(QStringLiteral("multicast_port")), 6000);
    EXPECT_EQ(stored->getBool(QStringLiteral("mdns_scan")), false);
    EXPECT_TRUE(toasts.isEmpty()); // the toasts belonged to screens that are gone
}

TEST_F(NetworkDialogModelTest, FirewallStepTakesTheTypedTextsAndTheRealLinuxStepSaysWhy) {
    // The stored port differs from the typed one, so the log shows which of the two the firewall
    // step was given.
    runTask(settings.setPort(9000));
    auto m = model();
    m->setPort(QStringLiteral("8080"));
    m->setMulticast(QStringLiteral("224.0.0.192:5000"));
    QSignalSpy answered(m.get(), &NetworkSettingsDialogViewModel::firewallAnswered);
    m->updateFirewallRules();
    // Unlike save(), a second call during the first is not swallowed: both reach the backend and
    // both are answered.
    m->updateFirewallRules(); // the link works any number of times
    ASSERT_TRUE(runLoopUntil([&] { return answered.count() == 2; }));
    const std::pair<QString, QString> typed{QStringLiteral("8080"), QStringLiteral("224.0.0.192:5000")};
    EXPECT_EQ(log->firewall, (std::vector<std::pair<QString, QString>>{typed, typed}));
    // Asking for the firewall step stores nothing; the typed 8080 is still just text in the
    // dialog.
    EXPECT_EQ(settings.state().port, 9000);

#ifdef Q_OS_LINUX
    // The runtime's object on this system: no rules, and the reason instead.
    const std::unique_ptr<FirewallRules> platformRules =
        createPlatformFirewallRules(QStringLiteral("/usr/bin/tavrimex"));
    SettingsPagePorts backend = scriptedBackend(log);
    // A plain pointer for the lambda to copy, while platformRules keeps ownership. It is declared
    // before the view model that calls it, and so is destroyed after it.
    FirewallRules* rules = platformRules.get();
    backend.updateFirewallRules = [rules](QString port, QString multicast) {
        return rules->update(port, multicast);
    };
    NetworkSettingsDialogViewModel real(settings, texts(), backend, toast, {});
    QSignalSpy realAnswer(&real, &NetworkSettingsDialogViewModel::firewallAnswered);
    real.setPort(QStringLiteral("8080"));
    real.setMulticast(QStringLiteral("224.0.0.192:5000"));
    real.updateFirewallRules();
    ASSERT_TRUE(runLoopUntil([&] { return realAnswer.count() == 1; }));
    EXPECT_FALSE(realAnswer.at(0).at(0).toBool());
    EXPECT_FALSE(realAnswer.at(0).at(1).toString().isEmpty());
    // Fault: that answer reached only the console. The user reads it, with the typed ports.
    ASSERT_EQ(toasts.size(), 1);
    // TCP 8080 and UDP 5000 come from the typed texts, not from the stored port 9000.
    EXPECT_EQ(toasts.at(0),
              QStringLiteral("Tavrimex does not change this system's firewall. If it blocks other "
                             "devices, allow TCP port 8080 and UDP ports 5000 and 5353."));
    // The scripted step has a firewall of its own to change: nothing to say there.
    toasts.clear();
    m->updateFirewallRules();
    ASSERT_TRUE(runLoopUntil([&] { return answered.count() == 3; }));
    EXPECT_TRUE(toasts.isEmpty());
#endif
}

namespace {
class SettingsPageModelTest : public SettingsFixture {
protected:
    std::unique_ptr<SettingsPageViewModel> model() {
        return std::make_unique<SettingsPageViewModel>(settings, texts(), scriptedBackend(log),
                                                       TextInputDialogFn{}, toast, std::nullopt);
    }
    // Takes a function and not a copy of the state, so it sees settings changed later. The base
    // fixture's members are built before this one, so the initialiser may use them.
    PowerHistoryNotifier history{persistence, [this] { return settings.state(); }};
};
} // namespace

// After a confirmed reset the page says a restart is needed, and what the page still
// changes is not written back.
TEST_F(SettingsPageModelTest, RestartNeededAfterAReset) {
    auto vm = model();
    // The language lookup is empty and the history is null here; the page has to manage with just
    // the reset check.
    vm->setReadPorts({{}, nullptr, [this] { return persistence.resetDone(); }});
    EXPECT_FALSE(vm->restartNeeded());
    runTask(persistence.reset());
    // Attached after the reset, so the one signal counted below comes from refresh().
    QSignalSpy needed(vm.get(), &SettingsPageViewModel::restartNeededChanged);
    vm->refresh();
    EXPECT_TRUE(vm->restartNeeded());
    EXPECT_EQ(needed.count(), 1);
    vm->setHideUnpaired(true);
    ASSERT_TRUE(runLoopUntil([&] { return settings.state().hideUnpaired; }));
    // Pushes out anything still waiting to be written; without it, an empty store could merely
    // mean that the write had not happened yet.
    runTask(store->flush());
    EXPECT_TRUE(reopened()->keys().isEmpty());
}

TEST_F(SettingsPageModelTest, RowsFollowTheirSources) {
    auto vm = model();
    // Knows one language and answers with an empty string for others, which is how the ja row
    // below ends up blank.
    vm->setReadPorts({[](const QString& tag) {
                          return tag == QLatin1String("de") ? QStringLiteral("Deutsch") : QString();
                      },
                      &history,
                      {}});
    EXPECT_EQ(vm->languageSubtitle(), QStringLiteral("System"));
    runTask(settings.setLocale(QStringLiteral("de")));
    EXPECT_EQ(vm->languageSubtitle(), QStringLiteral("Deutsch"));
    runTask(settings.setLocale(QStringLiteral("ja"))); // its catalogue is not loaded
    EXPECT_EQ(vm->languageSubtitle(), QString());

    // The clear-history row is enabled as soon as one entry exists.
    EXPECT_TRUE(vm->historyEmpty());
    QSignalSpy historyChanged(vm.get(), &SettingsPageViewModel::historyChanged);
    runTask(history.recordPowerHistory(PowerHistoryEntry{}));
    EXPECT_FALSE(vm->historyEmpty());
    // At least one signal is asked for, not an exact number, since several for one entry do no
    // harm.
    EXPECT_GE(historyChanged.count(), 1);

    // Each switch writes its own setter.
    vm->setConfirmPowerActions(false);
    vm->setSaveHistory(false);
    vm->setBlockUnpaired(true);
    vm->setCloseToTray(false);
    // Waits for the last of the four changes alone, which relies on them landing in the order they
    // were made.
    ASSERT_TRUE(runLoopUntil([&] { return !settings.state().closeToTray; }));
    EXPECT_FALSE(vm->confirmPowerActions());
    EXPECT_FALSE(vm->saveHistory());
    EXPECT_TRUE(vm->blockUnpaired());
    EXPECT_EQ(reopened()->getBool(QStringLiteral("block_unpaired")), true);
}

TEST(ColorCode, HexRules) {
    // Six hex digits are needed, after an optional # and outer spaces, and the alpha byte FF is
    // put in front: 00897B becomes 0xFF00897B. 0x1234 has six characters too, but x is no hex
    // digit.
    const std::pair<const char*, std::optional<quint32>> cases[] = {
        {"00897B", 0xFF00897Bu}, {"#e64a19", 0xFFE64A19u},  {" 123456 ", 0xFF123456u},
        {"12345", std::nullopt}, {"1234567", std::nullopt}, {"GG0000", std::nullopt},
        {"", std::nullopt},      {"#", std::nullopt},       {"0x1234", std::nullopt},
    };
    for (const auto& [text, value] : cases) {
        const std::optional<ArgbColor> color = colorFromHex(QString::fromLatin1(text));
        EXPECT_EQ(color.has_value(), value.has_value()) << text;
        if (color && value) {
            EXPECT_EQ(color->value, *value) << text;
        }
    }
    EXPECT_EQ(hexOfColor(ArgbColor{0xFF00897B}), QStringLiteral("00897B"));
    // The alpha byte 80 is dropped, and the rest keeps its leading zeros to fill six digits.
    EXPECT_EQ(hexOfColor(ArgbColor{0x80000001}), QStringLiteral("000001"));
}

namespace {
class ColorModelTest : public SettingsFixture {};
} // namespace

TEST_F(ColorModelTest, TypedCodesAreStoredAndCancelRemovesAnAbsentColourAgain) {
    runTask(settings.setPrimaryColor(std::nullopt));
    PrimaryColorDialogViewModel vm(settings, std::nullopt);
    EXPECT_TRUE(vm.dynamicChecked());
    // With no colour stored the dialog still needs one to show, and this is the one it starts
    // from.
    EXPECT_EQ(vm.currentHex(), QStringLiteral("E64A19"));
    EXPECT_FALSE(vm.pickHex(QStringLiteral("12")));
    EXPECT_TRUE(vm.pickHex(QStringLiteral("#00897b")));
    ASSERT_TRUE(runLoopUntil([&] { return settings.state().primaryColor == ArgbColor{0xFF00897B}; }));
    EXPECT_EQ(reopened()->getInt(QStringLiteral("primary_color")), 0xFF00897B);
    EXPECT_FALSE(vm.dynamicChecked());
    // The float channels have to round back to whole bytes: 0x12 is 18, and 18 / 255 is about
    // 0.0706, which must be stored as 0x12 again.
    vm.pick(QColor::fromRgbF(0x12 / 255.0f, 0x34 / 255.0f, 0x56 / 255.0f, 0.5f)); // stored opaque
    ASSERT_TRUE(runLoopUntil([&] { return settings.state().primaryColor == ArgbColor{0xFF123456}; }));
    // Goes back to what was stored when the dialog opened, here nothing, and not to 00897B, the
    // pick before the last.
    vm.cancel();
    ASSERT_TRUE(runLoopUntil([&] { return !settings.state().primaryColor; }));
    runTask(store->flush());
    // The key itself has to be gone, because a leftover value would count as a chosen colour.
    EXPECT_FALSE(reopened()->contains(QStringLiteral("primary_color")));
    EXPECT_EQ(vm.swatches().size(), accentSwatches().size());
}

// Fault: the history depth stood in 0-9 on an Arabic page whose other numbers are
// Arabic-Indic; the row takes the language's digits (the field that edits it takes 0-9).
TEST_F(SettingsPageModelTest, HistoryDepthInTheLanguagesDigits) {
    LanguageUnits units;
    auto arabic = test::runTask(loadTranslations(AppLocale::ar, units));
    // The view model asks for its texts through a function that follows this pointer, so pointing
    // it elsewhere changes the language under a living view model. The fixture's model() is bound
    // to texts() and could not do this.
    const Translations* shown = &english;
    SettingsPageViewModel vm(
        settings, [&]() -> const Translations& { return *shown; }, scriptedBackend(log), TextInputDialogFn{},
        toast, std::nullopt);
    test::runTask(settings.setHistoryDepth(250));
    EXPECT_EQ(vm.historyDepthText(), QStringLiteral("250"));
    shown = arabic.get();
    EXPECT_EQ(vm.historyDepthText(), QString::fromUtf16(u"٢٥٠"));
}
