/*
 * Drives a ShellViewModel with no window or QML, through scripted callbacks that append what they
 * did to one shared event list, so a test checks the order of the steps as well as the end state.
 * The tab and server holders are shared with the view model: a test changes either side and reads
 * the result on the other. Each test builds its own view model from the fixture and destroys it
 * before the fixture's members go. Those about a server failure first let the start-up finish,
 * since a stopped server counts as failed only from then on.
 */
#include "async_test.h"
#include "core/providers/home_tab_notifier.h"
#include "i18n/locale_settings.h"
#include "ui/shell/shell_view_model.h"

#include <QCoroTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace tavrimex {
namespace {

using namespace std::chrono_literals;
using test::runLoopFor;
using test::runLoopUntil;
using test::runTask;

// Stands in for the server's state holder: running or not, set by the test.
class FakeServerState : public ValueHolder<bool> {
public:
    // Tests read serverFailed() straight after this call, with no event loop run between, so the
    // view model has to follow a change synchronously.
    void set(bool running) { publish(running); }
};

// A scripted sheet, toast and server around a real home-tab holder and the English texts.
class ShellViewModelTest : public ::testing::Test {
protected:
    // The callbacks hold the fixture's address and read sheetAnswer, onSheetAnswer and
    // restartError when they run, so a test may set these after the view model is made.
    std::unique_ptr<ShellViewModel> make() {
        ShellPorts ports;
        ports.confirmSheet = [this](ConfirmRequest request) -> QCoro::Task<bool> {
            sheets << request;
            events << QStringLiteral("sheet");
            co_await QCoro::sleepFor(1ms); // a sheet answers later, never inline
            // Runs while the caller is still waiting for the answer, which lets a test destroy the
            // view model at exactly that point.
            if (onSheetAnswer) {
                onSheetAnswer();
            }
            co_return sheetAnswer;
        };
        ports.toast = [this](UiNotice notice) {
            // A notice with a key is logged by its key, one without by its "text" argument:
            // "info:notifications.serverRestarted" against "error:port 41285 is in use".
            events << (notice.error ? QStringLiteral("error:") : QStringLiteral("info:")) +
                          (notice.key.isEmpty() ? notice.args.value(QStringLiteral("text")).toString()
                                                : notice.key);
        };
        ports.restartServer = [this]() -> QCoro::Task<> {
            events << QStringLiteral("restart");
            co_await QCoro::sleepFor(1ms);
            // The attempt is logged before this throw, so a failed restart still leaves "restart"
            // in the list, and the server stays stopped.
            if (restartError) {
                throw std::runtime_error(restartError);
            }
            server.set(true);
        };
        ports.runQuickScan = [this]() -> QCoro::Task<> {
            // Logged after the wait, so "scan" in the list means that the scan has ended, not just
            // begun.
            co_await QCoro::sleepFor(1ms);
            events << QStringLiteral("scan");
        };
        ports.runPostFrameStartup = [this]() -> QCoro::Task<> {
            co_await QCoro::sleepFor(1ms);
            events << QStringLiteral("startup");
        };
        return std::make_unique<ShellViewModel>(
            homeTab, ShellServerSource{server, [this] { return server.state(); }},
            [this]() -> const Translations& { return locales.currentTranslations(); }, std::move(ports));
    }

    HomeTabNotifier homeTab;
    FakeServerState server;
    LocaleSettings locales;
    QList<ConfirmRequest> sheets;
    QStringList events;
    bool sheetAnswer = true;
    // Empty unless a test sets it; the sheet then just answers.
    std::function<void()> onSheetAnswer;
    // Null lets the restart succeed; otherwise it is the text of the exception thrown.
    const char* restartError = nullptr;
};

TEST_F(ShellViewModelTest, LayoutSwitchesAt700) {
    auto vm = make();
    QSignalSpy narrowChanged(vm.get(), &ShellViewModel::narrowChanged);
    vm->setWindowWidth(699);
    EXPECT_TRUE(vm->narrow());
    vm->setWindowWidth(700);
    EXPECT_FALSE(vm->narrow());
    // The width is not rounded before the comparison: 699.5 is still narrow.
    vm->setWindowWidth(699.5);
    EXPECT_TRUE(vm->narrow());
    EXPECT_EQ(narrowChanged.count(), 2); // 0 -> 699 stays narrow
}

TEST_F(ShellViewModelTest, SwitchTabKeepsHolderInStepAndIgnoresBadIndexes) {
    auto vm = make();
    // Narrowing leaves settings for power, so the window is made wide before settings is chosen.
    vm->setWindowWidth(1000);
    vm->switchTab(3);
    EXPECT_EQ(vm->tab(), HomeTab::settings);
    EXPECT_EQ(homeTab.state(), HomeTab::settings);
    // The bottom bar has only the first three tabs, so settings, index 3, falls back to 0.
    EXPECT_EQ(vm->bottomBarIndex(), 0);
    EXPECT_EQ(vm->title(), QStringLiteral("Settings"));
    // The nearest values outside the valid range of 0 to 4; both leave the tab as it was.
    vm->switchTab(5);
    vm->switchTab(-1);
    EXPECT_EQ(vm->tab(), HomeTab::settings);
    // Another screen selecting through the holder moves the shell too.
    homeTab.dispatch(SetHomeTabAction{HomeTab::history});
    EXPECT_EQ(vm->tab(), HomeTab::history);
    EXPECT_EQ(vm->bottomBarIndex(), 1);
}

TEST_F(ShellViewModelTest, NarrowingOnAboutSwitchesToPowerAfterTheFrame) {
    auto vm = make();
    vm->setWindowWidth(900);
    vm->switchTab(int(HomeTab::about));
    QSignalSpy requested(vm.get(), &ShellViewModel::powerSwitchRequested);
    vm->setWindowWidth(600);
    // Not during the layout pass itself: the view asks after the frame.
    EXPECT_EQ(vm->tab(), HomeTab::about);
    EXPECT_TRUE(vm->powerSwitchPending());
    EXPECT_EQ(requested.count(), 1);
    vm->setWindowWidth(650); // further narrowing before the frame asks only once
    EXPECT_EQ(requested.count(), 1);
    // The test plays the view's part here: the switch waits until this call.
    vm->applyPendingPowerSwitch();
    EXPECT_EQ(vm->tab(), HomeTab::power);
    EXPECT_EQ(homeTab.state(), HomeTab::power);
    EXPECT_FALSE(vm->powerSwitchPending());
}

TEST_F(ShellViewModelTest, WideningAgainBeforeTheFrameKeepsTheTab) {
    auto vm = make();
    vm->setWindowWidth(900);
    vm->switchTab(int(HomeTab::settings));
    vm->setWindowWidth(600);
    vm->setWindowWidth(900);
    // A view that was asked at 600 may still make this call; at 900 again it must have no effect.
    vm->applyPendingPowerSwitch();
    EXPECT_EQ(vm->tab(), HomeTab::settings);
}

TEST_F(ShellViewModelTest, DrawerPushesSettingsAndAboutWithoutChangingTheTab) {
    auto vm = make();
    vm->setWindowWidth(500);
    vm->switchTab(int(HomeTab::devices));
    QSignalSpy pages(vm.get(), &ShellViewModel::pageRequested);
    // With true, as from the drawer, settings and about ask for a page, while history below
    // switches the tab.
    vm->menuSelected(int(HomeTab::settings), true);
    vm->menuSelected(int(HomeTab::about), true);
    ASSERT_EQ(pages.count(), 2);
    EXPECT_EQ(pages.at(0).at(0).value<ShellViewModel::Page>(), ShellViewModel::Page::Settings);
    EXPECT_EQ(pages.at(1).at(0).value<ShellViewModel::Page>(), ShellViewModel::Page::About);
    EXPECT_EQ(vm->tab(), HomeTab::devices);
    vm->menuSelected(int(HomeTab::history), true);
    EXPECT_EQ(vm->tab(), HomeTab::history);
}

TEST_F(ShellViewModelTest, ServerFailureShowsOnlyAfterStartupFinished) {
    auto vm = make();
    // Starts away from power, so that the reset on the first frame can be seen.
    homeTab.dispatch(SetHomeTabAction{HomeTab::devices});
    QSignalSpy failedChanged(vm.get(), &ShellViewModel::serverFailedChanged);
    EXPECT_FALSE(vm->serverFailed()); // no server, but start-up still running
    vm->firstFrameDrawn();
    EXPECT_EQ(homeTab.state(), HomeTab::power); // the post-frame reset
    EXPECT_FALSE(vm->serverFailed());
    ASSERT_TRUE(runLoopUntil([&] { return vm->initialized(); }, 5s));
    EXPECT_TRUE(vm->serverFailed());
    server.set(true);
    EXPECT_FALSE(vm->serverFailed());
    server.set(false);
    EXPECT_TRUE(vm->serverFailed());
    // Start-up finished, server up, server down: one signal for each change.
    EXPECT_EQ(failedChanged.count(), 3);
    vm->firstFrameDrawn(); // once only
    runLoopFor(20ms);
    EXPECT_EQ(events, QStringList{QStringLiteral("startup")});
}

TEST_F(ShellViewModelTest, CancellingTheSheetChangesNothing) {
    sheetAnswer = false;
    auto vm = make();
    // The start-up has to finish first, or the failure would not show; its own event is then
    // cleared from the list.
    runTask(vm->runPostFrame());
    events.clear();
    runTask(vm->confirmAndRestartServer());
    EXPECT_EQ(events, QStringList{QStringLiteral("sheet")});
    EXPECT_TRUE(vm->serverFailed());
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0].title.key, QStringLiteral("notifications.serverFailure"));
    EXPECT_EQ(sheets[0].message.key, QStringLiteral("notifications.serverFailureHint"));
    EXPECT_EQ(sheets[0].confirmLabel, QStringLiteral("notifications.restartServer"));
    EXPECT_TRUE(sheets[0].destructive);
}

TEST_F(ShellViewModelTest, ConfirmedRestartToastsThenScans) {
    auto vm = make();
    runTask(vm->runPostFrame());
    events.clear();
    runTask(vm->confirmAndRestartServer());
    EXPECT_EQ(events,
              (QStringList{QStringLiteral("sheet"), QStringLiteral("restart"),
                           QStringLiteral("info:notifications.serverRestarted"), QStringLiteral("scan")}));
    // The restart callback set the server running, and that alone clears the failure.
    EXPECT_FALSE(vm->serverFailed());
}

TEST_F(ShellViewModelTest, FailedRestartShowsTheErrorAndKeepsTheIndicator) {
    restartError = "port 41285 is in use";
    auto vm = make();
    runTask(vm->runPostFrame());
    events.clear();
    runTask(vm->confirmAndRestartServer());
    // The list ends at the error: no success toast and no scan follow a failed restart.
    EXPECT_EQ(events, (QStringList{QStringLiteral("sheet"), QStringLiteral("restart"),
                                   QStringLiteral("error:port 41285 is in use")}));
    EXPECT_TRUE(vm->serverFailed());
}

TEST_F(ShellViewModelTest, PanelFailureEntryStartsTheRestart) {
    auto vm = make();
    runTask(vm->runPostFrame());
    events.clear();
    vm->setWindowWidth(900);
    vm->menuSelected(kServerFailureEntry, false);
    // menuSelected returns before the restart is done, so the test waits for its last step.
    ASSERT_TRUE(runLoopUntil([&] { return events.contains(QStringLiteral("scan")); }, 5s));
    EXPECT_EQ(vm->tab(), HomeTab::power);
}

// Pins: a shell gone while the sheet was open must not be touched, yet the confirmed
// restart and scan still run.
TEST_F(ShellViewModelTest, ShellGoneDuringTheSheetRestartsWithoutToast) {
    auto vm = make();
    runTask(vm->runPostFrame());
    events.clear();
    // A QCoro task starts at once, so the sheet is already open when the hook is set on the next
    // line.
    auto task = vm->confirmAndRestartServer();
    onSheetAnswer = [&] { vm.reset(); };
    runTask(std::move(task));
    EXPECT_EQ(events,
              (QStringList{QStringLiteral("sheet"), QStringLiteral("restart"), QStringLiteral("scan")}));
}

// Pins: a second press while the sheet was open stacked a second sheet and restarted twice.
TEST_F(ShellViewModelTest, SecondPressWhileRestartingDoesNothing) {
    auto vm = make();
    runTask(vm->runPostFrame());
    events.clear();
    auto first = vm->confirmAndRestartServer();
    // The first call is still waiting at its sheet, so this one ends without adding an event.
    runTask(vm->confirmAndRestartServer());
    runTask(std::move(first));
    EXPECT_EQ(events,
              (QStringList{QStringLiteral("sheet"), QStringLiteral("restart"),
                           QStringLiteral("info:notifications.serverRestarted"), QStringLiteral("scan")}));
    // Once finished, the indicator works again.
    server.set(false);
    events.clear();
    runTask(vm->confirmAndRestartServer());
    // The same four steps as the first time: sheet, restart, toast, scan.
    EXPECT_EQ(events.size(), 4);
}

TEST_F(ShellViewModelTest, HistoryActionButtonHidesWhileSelecting) {
    auto vm = make();
    EXPECT_EQ(vm->actionButton(), ShellViewModel::ActionButton::QuickOptions);
    vm->switchTab(int(HomeTab::history));
    EXPECT_EQ(vm->actionButton(), ShellViewModel::ActionButton::ClearHistory);
    QSignalSpy changed(vm.get(), &ShellViewModel::actionButtonChanged);
    vm->setHistorySelectionMode(true);
    EXPECT_EQ(vm->actionButton(), ShellViewModel::ActionButton::None);
    // Setting the same value again must not signal, so the count stays at 1.
    vm->setHistorySelectionMode(true);
    EXPECT_EQ(changed.count(), 1);
    vm->setHistorySelectionMode(false);
    EXPECT_EQ(vm->actionButton(), ShellViewModel::ActionButton::ClearHistory);
    vm->switchTab(int(HomeTab::devices));
    EXPECT_EQ(vm->actionButton(), ShellViewModel::ActionButton::AddDevice);
    vm->setWindowWidth(900);
    vm->switchTab(int(HomeTab::about));
    EXPECT_EQ(vm->actionButton(), ShellViewModel::ActionButton::None);
}

TEST_F(ShellViewModelTest, TabLabelsComeFromTheCatalogue) {
    auto vm = make();
    const QStringList expected{QStringLiteral("Power"), QStringLiteral("History"), QStringLiteral("Devices"),
                               QStringLiteral("Settings"), QStringLiteral("About")};
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(vm->tabLabel(i), expected[i]);
    }
    // One past the last tab gives an empty label rather than a failure.
    EXPECT_TRUE(vm->tabLabel(5).isEmpty());
}

} // namespace
} // namespace tavrimex
