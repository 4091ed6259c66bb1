/*
 * Checks the settings page flow and the view models on top of it against a scripted backend. The
 * tests set up replies and answers in the shared log, run a flow's task, then compare the
 * settings, the recorded backend calls and the toasts. Gates hold a task at a chosen point, which
 * lets a test look at the state in between or destroy the page while work is pending. A page is
 * built with the log that is current at that moment, so replacing the log affects only pages made
 * later.
 */
#include "async_test.h"
#include "settings_test_support.h"
#include "ui/settings/primary_color_dialog_view_model.h"
#include "ui/settings/settings_page_flow.h"
#include "ui/settings/settings_page_view_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace tavrimex::test;

namespace {

// The text is taken by value, so it lives in the coroutine and does not change when a test sets
// the next reply.
QCoro::Task<std::optional<QString>> answerWith(std::optional<QString> text) {
    co_return text;
}

class SettingsPageTest : public SettingsFixture {
protected:
    // The text dialog answers with the next scripted reply and records how it was opened.
    // Not a coroutine itself: the GCC 12 coroutine rules in the README.
    TextInputDialogFn textInput = [this](QString title, QString initial, bool numeric) {
        // Title, initial text and kind are joined by bars. A dialog that is not numeric leaves the
        // last part empty, as in "Device name|Desk|".
        asked << QStringLiteral("%1|%2|%3")
                     .arg(title, initial, numeric ? QStringLiteral("numeric") : QString());
        // The reply is read when the dialog opens, so a test can change it between two edits of
        // the same page.
        return answerWith(reply);
    };
    std::unique_ptr<SettingsPageFlow> page() {
        return std::make_unique<SettingsPageFlow>(settings, texts(), scriptedBackend(log), textInput, toast);
    }

    // Without a value the dialog counts as cancelled, which is different from an empty text.
    std::optional<QString> reply;
    QStringList asked;
};

} // namespace

TEST_F(SettingsPageTest, HistoryDepthDialog) {
    auto p = page();
    runTask(settings.setHistoryDepth(200));
    reply = QStringLiteral("5");
    runTask(p->editHistoryDepth());
    EXPECT_EQ(asked.last(), QStringLiteral("Number of saved items|200|numeric"));
    // The depth is kept between 10 and 1000: 5 is raised to 10, and 5000 below is lowered to 1000.
    EXPECT_EQ(settings.state().historyDepth, 10);
    reply = QStringLiteral("5000");
    runTask(p->editHistoryDepth());
    EXPECT_EQ(settings.state().historyDepth, 1000);
    EXPECT_EQ(store->getInt(QStringLiteral("history_depth")), 1000);

    // A cancel, an empty text and a number beyond the 32-bit limit of 2147483647. The depth still
    // reads 1000 after each of them.
    for (const std::optional<QString>& nothing : {std::optional<QString>(), std::optional<QString>(QString()),
                                                  std::optional<QString>("99999999999")}) {
        reply = nothing;
        runTask(p->editHistoryDepth());
        EXPECT_EQ(settings.state().historyDepth, 1000);
    }
}

TEST_F(SettingsPageTest, DeviceNameRestartsTheServerOnlyWhenItShould) {
    auto p = page();
    runTask(settings.setDeviceName(QStringLiteral("Desk")));

    // The same name while the server runs: nothing at all.
    reply = QStringLiteral("Desk");
    runTask(p->editDeviceName());
    EXPECT_TRUE(log->restarts.empty());
    EXPECT_EQ(asked.last(), QStringLiteral("Device name|Desk|"));

    // The same name while it is stopped: stored, and the server starts under it.
    log->serverRunning = false;
    // The reply is still "Desk". Only the server's state differs from the call above, so that
    // alone decides about the restart.
    runTask(p->editDeviceName());
    ASSERT_EQ(log->restarts.size(), 1u);
    EXPECT_EQ(log->restarts[0], std::make_pair(QStringLiteral("Desk"), 41285));
    EXPECT_EQ(log->steps, (QStringList{"restart", "resetNearby", "restartMulticast", "lightScan"}));

    // A new name; the server took another port, which is stored too.
    log->serverRunning = true;
    // This is what the restart reports back: the name in use and the port the server really got.
    log->restartAnswer = RestartedServer{QStringLiteral("Lab"), 41286};
    reply = QStringLiteral("  Lab ");
    runTask(p->editDeviceName());
    // The blanks around the name are trimmed before the restart. The restart is asked for with the
    // stored port 41285, and the 41286 from the answer is stored afterwards.
    EXPECT_EQ(log->restarts.back(), std::make_pair(QStringLiteral("Lab"), 41285));
    EXPECT_EQ(settings.state().deviceName, QStringLiteral("Lab"));
    EXPECT_EQ(settings.state().port, 41286);

    // Blanks only, or a cancel: nothing.
    for (const std::optional<QString>& nothing : {std::optional<QString>("   "), std::optional<QString>()}) {
        reply = nothing;
        runTask(p->editDeviceName());
    }
    // Still the two restarts from above, so neither blanks nor a cancel added one.
    EXPECT_EQ(log->restarts.size(), 2u);
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(SettingsPageTest, AFailedRestartShowsItsTextOnlyWhileThePageLives) {
    // This stays set for the whole test, so the second restart further down fails as well.
    log->restartFails = true;
    log->serverRunning = false;
    reply = QStringLiteral("Desk");
    auto p = page();
    runTask(p->editDeviceName());
    EXPECT_EQ(toasts, QStringList{QStringLiteral("port in use")});
    // The name was stored before the restart failed.
    EXPECT_EQ(settings.state().deviceName, QStringLiteral("Desk"));

    // Closed while the dialog is open: the flow still stores and restarts, without a toast.
    Gate answer;
    // The dialog waits on the gate, which keeps the edit suspended until the page has been
    // destroyed.
    TextInputDialogFn slow = [&](QString, QString, bool) -> QCoro::Task<std::optional<QString>> {
        co_await answer.wait();
        co_return QStringLiteral("Lab");
    };
    auto closing = std::make_unique<SettingsPageFlow>(settings, texts(), scriptedBackend(log), slow, toast);
    auto flow = closing->editDeviceName();
    // The running edit must not depend on the page from here on, apart from finding out that it is
    // gone.
    closing.reset();
    answer.open();
    runTask(std::move(flow));
    EXPECT_EQ(settings.state().deviceName, QStringLiteral("Lab"));
    // One restart from each page. Both failed, but the toast count stays at 1 because the second
    // page was closed by then.
    EXPECT_EQ(log->restarts.size(), 2u);
    EXPECT_EQ(toasts.size(), 1);
}

TEST_F(SettingsPageTest, ThemeCycleAndBrightnessAfterTheDelay) {
    auto p = page();
    runTask(settings.setThemeMode(AppThemeMode::light));
    // With the gate open the delay ends at once, so the three steps do not hold up the test.
    log->delayGate.open();
    std::vector<AppThemeMode> seen;
    for (int i = 0; i < 3; ++i) {
        runTask(p->cycleThemeMode());
        seen.push_back(settings.state().themeMode);
    }
    EXPECT_EQ(seen,
              (std::vector<AppThemeMode>{AppThemeMode::system, AppThemeMode::dark, AppThemeMode::light}));
    // The frame gets the same modes in the same order as the settings: system, dark, light.
    EXPECT_EQ(log->brightness, seen);
    EXPECT_EQ(p->themeSubtitle(), QStringLiteral("Light"));

    // Stored at once; the frame follows only when the 500 ms have passed.
    auto fresh = std::make_shared<BackendLog>();
    // The new log has no recorded calls and a closed gate. The page made next uses it, while the
    // first page keeps the old one.
    log = fresh;
    auto q = page();
    auto flow = q->selectThemeMode(AppThemeMode::dark);
    // Long enough for the store to finish, while the closed gate still holds back the brightness
    // change.
    runLoopFor(std::chrono::milliseconds(20));
    EXPECT_EQ(settings.state().themeMode, AppThemeMode::dark);
    // The delay is recorded and not really waited for, so the 500 ms can be checked exactly.
    EXPECT_EQ(fresh->delays, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(500)}));
    EXPECT_TRUE(fresh->brightness.empty());
    fresh->delayGate.open();
    runTask(std::move(flow));
    EXPECT_EQ(fresh->brightness, (std::vector<AppThemeMode>{AppThemeMode::dark}));

    // The window is gone by then: nothing to brighten.
    fresh->windowMounted = false;
    runTask(q->selectThemeMode(AppThemeMode::light));
    EXPECT_EQ(fresh->brightness.size(), 1u);
}

TEST_F(SettingsPageTest, AccentSubtitle) {
    auto p = page();
    runTask(settings.setPrimaryColor(std::nullopt));
    // Without a stored colour the accent is dynamic. It takes the colour passed in, or 0xFFE64A19
    // when there is none.
    EXPECT_EQ(p->accentSubtitle(), QStringLiteral("Dynamic"));
    EXPECT_EQ(p->accentColor(std::nullopt).value, 0xFFE64A19u);
    EXPECT_EQ(p->accentColor(ArgbColor{0xFF0061A4}).value, 0xFF0061A4u);
    runTask(settings.setPrimaryColor(ArgbColor{0xFFE64A19}));
    // Storing exactly 0xFFE64A19 counts as the default, and another colour as custom. A stored
    // colour wins over the one passed in, as the last check shows.
    EXPECT_EQ(p->accentSubtitle(), QStringLiteral("Default"));
    runTask(settings.setPrimaryColor(ArgbColor{0xFF00897B}));
    EXPECT_EQ(p->accentSubtitle(), QStringLiteral("Custom"));
    EXPECT_EQ(p->accentColor(ArgbColor{0xFF0061A4}).value, 0xFF00897Bu);
}

TEST_F(SettingsPageTest, WakeOnLanCardFollowsTheCheck) {
    auto p = page();
    log->wol = {WakeOnLanStatus::enabled, WakeOnLanStatusMessage::enabled};
    auto check = p->checkWakeOnLan();
    // The card changes as soon as the check is called, before the answer exists.
    EXPECT_EQ(p->wakeOnLanCard().state, QStringLiteral("checking"));
    log->wolGate.open();
    runTask(std::move(check));
    EXPECT_EQ(p->wakeOnLanCard().state, QStringLiteral("enabled"));

    // "Check again" goes back to checking until the new answer.
    log->wolGate = Gate();
    log->wol = {WakeOnLanStatus::disabled, WakeOnLanStatusMessage::disabledWindows};
    auto again = p->checkWakeOnLan();
    EXPECT_TRUE(p->wakeOnLanCard().pending);
    log->wolGate.open();
    runTask(std::move(again));
    EXPECT_EQ(p->wakeOnLanCard().messageKey, QStringLiteral("settingsTab.wakeOnLan.disabled.message"));
}

TEST_F(SettingsPageTest, WakeOnLanCardOverTheRealQueryWithAFakeHost) {
    SettingsPagePorts backend = scriptedBackend(log);
    QVariant answer = QVariantMap{{"status", "enabled"}};
    // The answer is captured by reference, so the loop below can change what the host replies
    // without building a new page.
    backend.queryWakeOnLanStatus = [&answer] {
        return queryWakeOnLanStatus(
            [&answer](ChannelMethod, QVariant) -> QCoro::Task<QVariant> { co_return answer; },
            std::chrono::milliseconds(5));
    };
    SettingsPageFlow p(settings, texts(), backend, textInput, toast);
    // A status the query does not know and an empty answer both end as "unknown", so the card
    // never stays on checking.
    const std::pair<QVariant, const char*> cases[] = {
        {QVariantMap{{"status", "enabled"}}, "enabled"},
        {QVariantMap{{"status", "disabled"}}, "disabled"},
        {QVariantMap{{"status", "sleeping"}}, "unknown"},
        {QVariant(), "unknown"},
    };
    for (const auto& [hostAnswer, state] : cases) {
        answer = hostAnswer;
        runTask(p.checkWakeOnLan());
        EXPECT_EQ(p.wakeOnLanCard().state, QLatin1String(state));
    }
}

TEST_F(SettingsPageTest, SwitchFollowUps) {
    auto p = page();
    runTask(p->setWakeOnLan(false));
    EXPECT_FALSE(settings.state().allowWakeOnLan);
    // Changing this switch has a follow-up in the backend, a republish, besides the stored value.
    EXPECT_EQ(log->steps, QStringList{QStringLiteral("republish")});

    // The backend reports that the change failed, which the user learns from a toast.
    log->autostartResult = false;
    runTask(p->setAutostart(false));
    EXPECT_FALSE(settings.state().autostart);
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Failed to edit autostart")});
}

TEST_F(SettingsPageTest, ViewModelsFollowTheFlows) {
    log->wol = {WakeOnLanStatus::enabled, WakeOnLanStatusMessage::enabled};
    auto vm = std::make_unique<SettingsPageViewModel>(settings, texts(), scriptedBackend(log), textInput,
                                                      toast, std::nullopt);
    // The card already says it is checking before a check has been started, so the page shows no
    // false result when it opens.
    EXPECT_EQ(vm->wolTitle(), QStringLiteral("Checking Wake-on-LAN..."));
    // The page starts the check when it is shown.
    vm->checkWakeOnLan();
    log->wolGate.open();
    // The view model hands out no task to wait for, so the test runs the loop until the state
    // changes.
    ASSERT_TRUE(runLoopUntil([&] { return !vm->wolPending(); }));
    EXPECT_EQ(vm->wolTitle(), QStringLiteral("Wake-on-LAN is enabled"));

    QSignalSpy changes(vm.get(), &SettingsPageViewModel::settingsChanged);
    log->delayGate.open();
    vm->selectThemeMode(SettingsPageViewModel::ThemeMode::Dark);
    vm->selectThemeMode(SettingsPageViewModel::ThemeMode(7)); // not a mode (QML passes numbers): ignored
    // Exactly one brightness change is expected, from the dark mode, as the invalid mode must not
    // reach the frame.
    ASSERT_TRUE(runLoopUntil([&] { return log->brightness.size() == 1; }));
    EXPECT_EQ(vm->themeSubtitle(), QStringLiteral("Dark"));
    EXPECT_GE(changes.count(), 1);

    // Closed while a check runs: nothing resumes into it.
    log->wolGate = Gate();
    vm->checkWakeOnLan();
    // Destroyed while the check is held at the closed gate. Opening the gate and running the loop
    // afterwards gives a wrong resume the chance to show up.
    vm.reset();
    log->wolGate.open();
    runLoopFor(std::chrono::milliseconds(20));

    PrimaryColorDialogViewModel colour(settings, std::nullopt);
    colour.pick(QColor(0x12, 0x34, 0x56));
    // The pick is stored asynchronously. The colour's three parts become 0xFF123456, with full
    // alpha because QColor is opaque by default.
    ASSERT_TRUE(runLoopUntil([&] { return settings.state().primaryColor == ArgbColor{0xFF123456u}; }));
    EXPECT_EQ(colour.currentColor(), QColor(0x12, 0x34, 0x56));
}
