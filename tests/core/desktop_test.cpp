/*
 * Exercises window placement, saving on move and close, the tray menu and the timed exit, using
 * fakes for window, screens and tray. The classes under test get their collaborators as callables
 * in a Deps struct, and those callables write to counters and lists owned by the test. Coroutines
 * are started by calling them and driven to their end with runTask, so a test can start two before
 * waiting for either. Debounce and exit limits are measured in real time, which is why the waits
 * leave some margin.
 */
#include "core/desktop/exit_sequence.h"
#include "core/desktop/tray_controller.h"
#include "core/desktop/window_geometry.h"
#include "core/desktop/window_watcher.h"
#include "core/persistence/settings_store.h"
#include "desktop_fakes.h"

#include "async_test.h"
#include "slow_disk.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <optional>

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace std::chrono_literals;

namespace {

// The timer is a local of the coroutine, so it lives in the frame during the wait and is destroyed
// with it.
QCoro::Task<> sleepFor(std::chrono::milliseconds d) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(d);
    co_await timer;
}

// A host call that fails after a while; a plain function, so nothing it needs lives in the
// controller's copy of the callable.
QCoro::Task<std::optional<bool>> hostCallFailingAfter(std::chrono::milliseconds d) {
    co_await sleepFor(d);
    throw std::runtime_error("host call failed");
}

} // namespace

TEST(WindowGeometryTest, DefaultSizeFollowsThePrimaryDisplay) {
    struct Case {
        WindowSize visible;
        WindowSize expected;
    };
    // The default is 820 by 680, cut down to the visible area but never below 400 by 500. A height
    // of 600 therefore caps the second case at 820 by 600, while 380 by 450 is raised to the
    // minimum although that exceeds the display.
    const Case cases[] = {
        {{1920, 1040}, {820, 680}},
        {{1024, 600}, {820, 600}},
        {{380, 450}, {400, 500}},
    };
    for (const Case& c : cases) {
        // The full size of 2000 by 2000 would give 820 by 680 in each case, so the smaller results
        // prove that the visible area was used.
        EXPECT_EQ(defaultWindowSize(DisplayInfo{{2000, 2000}, std::nullopt, c.visible}), c.expected);
    }
    // Without a visible area the full size counts.
    EXPECT_EQ(defaultWindowSize(DisplayInfo{{600, 550}, std::nullopt, std::nullopt}), (WindowSize{600, 550}));
}

TEST(WindowGeometryTest, OnlyTheTopLeftCornerInAVisibleAreaCounts) {
    // The second display starts where the first ends and has no visible area, so its full size
    // counts: x from 1920 to 3199 and y from 0 to 1023.
    const std::vector<DisplayInfo> displays = {
        {{1920, 1080}, WindowPoint{0, 0}, WindowSize{1920, 1040}},
        {{1280, 1024}, WindowPoint{1920, 0}, std::nullopt},
    };
    EXPECT_TRUE(isOnAnyDisplay(WindowPoint{0, 0}, displays));
    // The last point inside. Right and bottom edges are exclusive, so y 1040 already lies outside.
    EXPECT_TRUE(isOnAnyDisplay(WindowPoint{1919, 1039}, displays));
    EXPECT_FALSE(isOnAnyDisplay(WindowPoint{100, 1040}, displays)) << "task bar area";
    EXPECT_TRUE(isOnAnyDisplay(WindowPoint{3000, 1000}, displays)) << "second display, full size";
    EXPECT_FALSE(isOnAnyDisplay(WindowPoint{3200, 10}, displays));
    EXPECT_FALSE(isOnAnyDisplay(WindowPoint{-5, 10}, displays));
    EXPECT_FALSE(isOnAnyDisplay(std::nullopt, displays));
}

TEST(WindowGeometryTest, StoredBoundsAndTheirFallbackKeys) {
    struct Case {
        const char* name;
        StoredWindowValues stored;
        StoredWindowDimensions expected;
    };
    // The stored values are the JSON text followed by the single x, y, width and height. One field
    // of the wrong type rejects the whole text, so in the second case even the valid x 10 and y 20
    // give way to 1 and 2. Size and position are otherwise independent, and each needs both of its
    // halves.
    const Case cases[] = {
        {"integers are read as numbers",
         {QStringLiteral("{\"x\":10,\"y\":20,\"width\":900,\"height\":700}")},
         {WindowSize{900, 700}, WindowPoint{10, 20}}},
        {"a text width falls back to the single keys",
         {QStringLiteral("{\"x\":10,\"y\":20,\"width\":\"900\",\"height\":700}"), 1, 2, 3, 4},
         {WindowSize{3, 4}, WindowPoint{1, 2}}},
        {"not JSON",
         {QStringLiteral("garbage"), std::nullopt, std::nullopt, 500, 600},
         {WindowSize{500, 600}, {}}},
        {"x without y is no position", {std::nullopt, 5, std::nullopt, std::nullopt, std::nullopt}, {}},
        {"nothing stored", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readWindowDimensions(c.stored), c.expected) << c.name;
    }
    const QString text = encodeWindowDimensions({120, 40}, {820, 680.5});
    // Whole numbers keep a decimal point in the text, and the field order is fixed, since the
    // comparison is on the exact string.
    EXPECT_EQ(text, QStringLiteral("{\"x\":120.0,\"y\":40.0,\"width\":820.0,\"height\":680.5}"));
    EXPECT_EQ(readWindowDimensions({text}),
              (StoredWindowDimensions{WindowSize{820, 680.5}, WindowPoint{120, 40}}));
}

TEST(WindowRestoreTest, CentresWhenTheStoredCornerIsOffEveryDisplay) {
    test::FakeWindow window;
    test::FakeScreens screens;
    int centred = 0;
    WindowRestoreDeps deps{&window, &screens, [&]() -> QCoro::Task<> {
                               ++centred;
                               co_return;
                           }};
    // The corner at 5000, 5000 lies outside the single 1920 by 1040 area, so the stored size is
    // dropped together with the position.
    test::runTask(restoreWindowGeometry(deps, {WindowSize{1000, 900}, WindowPoint{5000, 5000}}));
    EXPECT_EQ(window.current.size, (WindowSize{820, 680})) << "a stored size alone is not used";
    EXPECT_EQ(centred, 1);
    EXPECT_EQ(window.minimum, (WindowSize{400, 500}));

    test::runTask(restoreWindowGeometry(deps, {WindowSize{1000, 900}, WindowPoint{50, 60}}));
    EXPECT_EQ(window.current.size, (WindowSize{1000, 900}));
    EXPECT_EQ(window.current.position, (WindowPoint{50, 60}));
    // Still 1 from the first call: a usable stored position must not be followed by centring.
    EXPECT_EQ(centred, 1);

    // A failing host centring call is ignored.
    deps.centerWindow = []() -> QCoro::Task<> {
        throw std::runtime_error("no host");
        // Never reached, but it makes the lambda a coroutine. Without it the exception would leave
        // the call itself instead of travelling inside the task.
        co_return;
    };
    EXPECT_NO_THROW(test::runTask(restoreWindowGeometry(deps, {})));
}

// The callables given to the watcher capture the fixture, so a watcher must not outlive it. The
// tests keep theirs in a local variable, which is gone before the fixture is destroyed.
class WindowWatcherTest : public ::testing::Test {
protected:
    test::FakeWindow window;
    test::FakeScreens screens;
    std::vector<WindowBounds> writes;
    bool closeToTray = true;
    // One entry per exit request, holding the flag that says whether the window was already
    // hidden.
    std::vector<bool> exits;

    std::unique_ptr<WindowWatcher> makeWatcher() {
        WindowWatcher::Deps deps;
        deps.window = &window;
        deps.screens = &screens;
        deps.writeDimensions = [this](WindowPoint p, WindowSize s) -> QCoro::Task<> {
            writes.push_back({p, s});
            co_return;
        };
        deps.closeToTray = [this] { return closeToTray; };
        deps.exitApp = [this](bool hidden) -> QCoro::Task<> {
            exits.push_back(hidden);
            co_return;
        };
        return std::make_unique<WindowWatcher>(deps);
    }
};

TEST_F(WindowWatcherTest, ABurstOfMovesIsSavedOnce300msAfterTheLast) {
    auto watcher = makeWatcher();
    for (int i = 0; i < 10; ++i) {
        // Ten moves 15 ms apart span about 150 ms, less than the 300 ms delay, so each one must
        // restart the wait. The last has x = 10 + 9 = 19, the value expected in the single write.
        window.moveTo({double(10 + i), 20});
        test::runLoopFor(15ms);
    }
    EXPECT_TRUE(writes.empty());
    test::runLoopUntil([&] { return !writes.empty(); }, 2s);
    // Longer than the delay, so a second save would have shown up before the count is checked.
    test::runLoopFor(350ms);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].position, (WindowPoint{19, 20}));

    // Dragged with its corner off every display: nothing is written.
    window.moveTo({-500, -500});
    test::runLoopFor(450ms);
    EXPECT_EQ(writes.size(), 1u);
}

TEST_F(WindowWatcherTest, ClosingToTheTrayHidesAndKeepsRunning) {
    auto watcher = makeWatcher();
    test::runTask(watcher->handleWindowClose());
    EXPECT_FALSE(window.visible);
    EXPECT_TRUE(exits.empty());
    EXPECT_EQ(writes.size(), 1u) << "bounds saved while closing";
    EXPECT_FALSE(watcher->isClosing());

    // The first close hid the window, so it is shown again to give the second close the same
    // start.
    window.visible = true;
    window.failHide = true;
    test::runTask(watcher->handleWindowClose());
    EXPECT_EQ(window.minimizeCalls, 1) << "minimized when hiding fails";
}

TEST_F(WindowWatcherTest, ClosingWithoutTrayRunsTheExitSequenceOnce) {
    closeToTray = false;
    auto watcher = makeWatcher();
    // QCoro tasks begin to run when called, so the first close has begun before the second is
    // made, and both are waited for afterwards.
    auto first = watcher->handleWindowClose();
    auto second = watcher->handleWindowClose();
    test::runTask(std::move(first));
    test::runTask(std::move(second));
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_TRUE(exits[0]) << "alreadyHidden after a successful hide";
    EXPECT_TRUE(watcher->isClosing());
    window.moveTo({30, 30});
    test::runLoopFor(400ms);
    // The one write comes from the close itself. The 400 ms wait exceeds the save delay, so a save
    // caused by the later move would be counted.
    EXPECT_EQ(writes.size(), 1u) << "no delayed saves once closing";
}

TEST(TrayControllerTest, MenuToggleAndItems) {
    test::FakeTray tray;
    test::FakeWindow window;
    // Three answers are possible: true, false, or empty when the host cannot tell.
    std::optional<bool> onTop = true;
    bool hostFails = false;
    int exits = 0;
    TrayController::Deps deps;
    deps.tray = &tray;
    deps.window = &window;
    deps.labels = [] {
        return TrayLabels{QStringLiteral("Tavrimex anzeigen"), QStringLiteral("Beenden"),
                          QStringLiteral("Tavrimex")};
    };
    deps.isAppWindowOnTop = [&]() -> QCoro::Task<std::optional<bool>> {
        if (hostFails) {
            throw std::runtime_error("host call failed");
        }
        co_return onTop;
    };
    deps.exitApp = [&]() -> QCoro::Task<> {
        ++exits;
        co_return;
    };
    TrayController controller(deps);
    controller.initTray();
    EXPECT_EQ(tray.menu, (QList<TrayMenuItem>{{QStringLiteral("open"), QStringLiteral("Tavrimex anzeigen")},
                                              {QStringLiteral("close"), QStringLiteral("Beenden")}}));
    EXPECT_EQ(tray.toolTip, QStringLiteral("Tavrimex"));
    EXPECT_TRUE(controller.isTrayShown());

    test::runTask(controller.toggleAppWindow());
    EXPECT_FALSE(window.visible) << "on top: hidden";
    // The host still answers true here, so a hidden window must be recognised by its own
    // visibility and not by that answer.
    test::runTask(controller.toggleAppWindow());
    EXPECT_TRUE(window.visible) << "hidden: shown";
    onTop = std::nullopt;
    test::runTask(controller.toggleAppWindow());
    EXPECT_TRUE(window.visible) << "a null answer counts as not on top";
    hostFails = true;
    // The earlier showAndFocus() set the focus, and the failed host call makes the controller fall
    // back on it. Left at true, it would make the window count as on top and be hidden.
    window.focus = false;
    test::runTask(controller.toggleAppWindow());
    EXPECT_TRUE(window.visible) << "failed host call: no focus means not on top";

    // An id that is not in the menu must be ignored, not treated as one of the two known items.
    controller.onTrayMenuItem(QStringLiteral("settings"));
    EXPECT_EQ(exits, 0);
    controller.onTrayMenuItem(QStringLiteral("close"));
    // No loop runs between the click and this check, so the handler has to start the exit
    // directly.
    EXPECT_EQ(exits, 1);

    tray.available = false;
    // The tray was shown before, so a repeated initTray() without an available tray has to turn
    // the answer back to false.
    controller.initTray();
    EXPECT_FALSE(controller.isTrayShown());
}

// Fault: when the host call failed, the window's focus was read through a controller that had
// been destroyed while the host was asked.
TEST(TrayControllerTest, AControllerGoneDuringTheHostCallIsNotTouched) {
    test::FakeTray tray;
    test::FakeWindow window;
    window.visible = true;
    TrayController::Deps deps;
    deps.tray = &tray;
    deps.window = &window;
    deps.labels = [] { return TrayLabels{}; };
    deps.isAppWindowOnTop = [] { return hostCallFailingAfter(20ms); };
    deps.exitApp = []() -> QCoro::Task<> { co_return; };
    auto controller = std::make_unique<TrayController>(deps);
    // The check is now suspended in the 20 ms host call. Destroying the controller at this point
    // makes the failure arrive when its owner is gone.
    QCoro::Task<bool> asked = controller->checkAppWindowOnTop();
    controller.reset();
    EXPECT_FALSE(test::runTask(std::move(asked)));
    // The focus fallback would need the controller's window, so a count of zero shows that it was
    // skipped and the answer was simply false.
    EXPECT_EQ(window.focusReads, 0);
}

// A clean-up that hangs and a store whose disk takes 5 s to sync: the exit still ends in about
// 400 ms (plus the flush's floor), since neither holds the loop that times them.
TEST(ExitSequenceTest, RunsOnceAndIsBoundedBy400ms) {
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    // Stored before the disk is slowed, so the file already holds 1 when the second write gets
    // stuck.
    test::runTask(store.setInt(QStringLiteral("counter"), 1));
    // Held in an optional so the slowdown can be ended in the middle of the test with reset().
    std::optional<test::SlowDisk> disk(std::in_place, 5s);
    QCoro::Task<> pendingWrite = store.setInt(QStringLiteral("counter"), 2);

    test::FakeWindow window;
    int cleanupsStarted = 0;
    int flushes = 0;
    int terminated = -1;
    ExitSequence::Deps deps;
    deps.window = &window;
    deps.cleanups = {
        [&]() -> QCoro::Task<> {
            // Both clean-ups are counted in the end, so one that hangs must not keep the next from
            // starting.
            ++cleanupsStarted;
            co_await sleepFor(5s); // never completes in time
        },
        [&]() -> QCoro::Task<> {
            ++cleanupsStarted;
            co_return;
        },
    };
    deps.flushStore = [&]() -> QCoro::Task<> {
        ++flushes;
        co_await store.flush();
    };
    deps.terminateProcess = [&](int code) { terminated = code; };
    ExitSequence exit(deps);

    QElapsedTimer elapsed;
    elapsed.start();
    auto first = exit.exitApp();
    auto second = exit.exitApp();
    test::runTask(std::move(second));
    test::runTask(std::move(first));
    // The lower bound shows that the hanging clean-up was given its time. It sits below 400 to
    // allow for timer tolerance.
    EXPECT_GE(elapsed.elapsed(), 350);
    EXPECT_LT(elapsed.elapsed(), 1500) << "neither the clean-up nor the disk held the exit";
    EXPECT_EQ(cleanupsStarted, 2) << "the second call returned at once";
    EXPECT_EQ(window.hideCalls, 1);
    EXPECT_EQ(flushes, 1);
    EXPECT_TRUE(window.destroyed);
    EXPECT_FALSE(window.preventClose);
    // Still the initial value: the window could be destroyed, so the process did not have to be
    // terminated.
    EXPECT_EQ(terminated, -1);

    // The write the exit did not wait for still ends whole once the disk answers.
    disk.reset();
    // Must finish before the folder is opened again, or the new store could still read the old 1.
    test::runTask(std::move(pendingWrite));
    EXPECT_EQ(SettingsStore(dir.path()).getInt(QStringLiteral("counter")), 2);
}

TEST(ExitSequenceTest, AlreadyHiddenAndAWindowThatCannotBeDestroyed) {
    test::FakeWindow window;
    window.failDestroy = true;
    int terminated = -1;
    // There are no clean-ups and no flush callable, so the sequence has to cope with both being
    // empty.
    ExitSequence exit({&window, {}, {}, [&](int code) { terminated = code; }});
    test::runTask(exit.exitApp(true));
    EXPECT_EQ(window.hideCalls, 0);
    // Code 0 replaces the initial -1, so a window that cannot be destroyed makes the exit fall
    // back on ending the process.
    EXPECT_EQ(terminated, 0);
}
