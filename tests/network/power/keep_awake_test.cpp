/*
 * Runs the keep-awake notifier and the local power executor against a fake host that records each
 * call and can be told to fail or hold one. The tests start and stop keep-awake, let its timer
 * expire, and compare three things: the calls the host got, the notifier's state and the power
 * history. Time is scaled so that a second of keep-awake lasts a millisecond, which lets real
 * timers run out within a test. Many steps finish asynchronously, so a test either runs a task to
 * its end or spins the loop until a condition holds.
 */
#include "../services/services_fixture.h"
#include "translations.h"

#include "async_test.h"
#include "core/history/power_history_notifier.h"
#include "network/power/keep_awake_notifier.h"
#include "network/power/local_power_executor.h"

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace tavrimex::test;

namespace {

// Keep-awake over the real container and channel, without a running server.
class KeepAwakeTest : public ::testing::Test {
protected:
    ServicesHarness h{false};
    KeepAwakeNotifier& keepAwake() { return h.services->keepAwake(); }
    // Drains the history before reading it, so an entry that is still being processed is included.
    // The tests rely on this when they read the history straight after an action. The newest entry
    // comes first.
    const PowerHistoryList& history() {
        runTask(h.container->history().drain());
        return h.container->history().state();
    }
    // Returns the notice as translated text, so tests compare the words a user would read, or
    // nothing when no notice is set.
    std::optional<QString> lastNotice() {
        const auto& notice = h.container->uiNotices().state();
        return notice ? std::optional<QString>(translateUiText(Translations(), notice->text()))
                      : std::nullopt;
    }
    // An expiry timer left running would reach the host (and the history) once more by
    // itself; `beyond` covers the longest keep-awake the test ran (one millisecond a second).
    void expectNoTimerLeft(std::chrono::milliseconds beyond) {
        const size_t calls = h.host.calls.size();
        const qsizetype entries = history().size();
        runLoopFor(beyond);
        EXPECT_EQ(h.host.calls.size(), calls) << "no expiry timer left behind";
        EXPECT_EQ(history().size(), entries);
    }
};

} // namespace

// Walks through the actions with one table. Only the two display actions share a host method and
// differ by argument; the others must send no arguments at all, which the null check confirms.
TEST_F(KeepAwakeTest, EveryActionReachesItsHostMethod) {
    struct Case {
        PowerAction action;
        std::string method;
        std::optional<bool> displayOn;
    };
    const std::vector<Case> cases = {
        {PowerAction::sleep, "sleep", {}},
        {PowerAction::lock, "lock", {}},
        {PowerAction::displayOn, "setDisplayOn", true},
        {PowerAction::displayOff, "setDisplayOn", false},
        {PowerAction::restart, "restart", {}},
        {PowerAction::shutdown, "shutdown", {}},
        {PowerAction::logout, "logout", {}},
        {PowerAction::keepAwake, "keepAwake", {}},
        {PowerAction::keepAwakeStop, "cancelKeepAwake", {}},
    };
    LocalPowerExecutor& executor = h.services->localPowerExecutor();
    for (const Case& c : cases) {
        runTask(executor.executeLocalPowerAction(c.action));
        ASSERT_EQ(h.host.calls.back().method, c.method);
        if (c.displayOn) {
            const auto& args = h.host.calls.back().arguments.asMap();
            ASSERT_EQ(args.size(), 1u);
            EXPECT_EQ(args[0].first.asString(), "displayOn");
            EXPECT_EQ(args[0].second.asBool(), *c.displayOn);
        } else {
            EXPECT_TRUE(h.host.calls.back().arguments.isNull()) << c.method;
        }
    }
    // Waking cannot be done by the device itself, so the executor must refuse before it contacts
    // the host. The unchanged call count proves that.
    const size_t before = h.host.calls.size();
    try {
        runTask(executor.executeLocalPowerAction(PowerAction::wake));
        FAIL() << "wake ran";
    } catch (const PowerActionUnsupported& e) {
        EXPECT_STREQ(e.what(), "Wake is sent by the controller via Wake-on-LAN");
    }
    EXPECT_EQ(h.host.calls.size(), before);

    // An error answer from the host must surface as HostStateError and not pass for a completed
    // action.
    h.host.failNext("lock", 1, "LockWorkStation failed: Windows error 5");
    EXPECT_THROW(runTask(executor.executeLocalPowerAction(PowerAction::lock)), HostStateError);
    h.host.displayOn = false;
    EXPECT_EQ(runTask(executor.queryDisplayOn()), false);
}

TEST_F(KeepAwakeTest, ElapsesByItselfWithANoticeAndAHistoryEntry) {
    // 30 s is raised to the minimum of 60 (60 ms on the test's timer).
    runTask(keepAwake().startKeepAwake(30));
    EXPECT_EQ(keepAwake().state().endsAt, h.now.addSecs(60));
    EXPECT_TRUE(keepAwake().isActive());
    ASSERT_TRUE(runLoopUntil([&] { return !keepAwake().state().endsAt; }));
    // A start sends a cancel before it sets the new keep-awake, so the first cancel belongs to the
    // start and the last one to the expiry.
    EXPECT_EQ(h.host.methods(),
              (std::vector<std::string>{"cancelKeepAwake", "keepAwake", "cancelKeepAwake"}));
    // The state can be cleared before the history entry arrives, so the entry is waited for
    // separately.
    ASSERT_TRUE(runLoopUntil([&] { return history().size() == 1; }));
    const PowerHistoryEntry entry = history().first();
    EXPECT_EQ(entry.action, PowerAction::keepAwakeStop);
    EXPECT_EQ(entry.direction, PowerHistoryDirection::local);
    EXPECT_EQ(entry.reason, QStringLiteral("keep-awake-elapsed"));
    // The entry holds the raised duration, not the 30 seconds asked for.
    EXPECT_EQ(entry.seconds, 60);
    EXPECT_EQ(entry.alias, QStringLiteral("This Device"));
    EXPECT_FALSE(entry.fingerprint);
    EXPECT_EQ(lastNotice(), QStringLiteral("Keep awake stopped automatically"));
}

TEST_F(KeepAwakeTest, AFailedCancelAtExpiryKeepsItActiveAndRetries) {
    runTask(keepAwake().startKeepAwake(100000));
    EXPECT_EQ(keepAwake().state().endsAt, h.now.addSecs(86400)) << "lowered to the maximum";
    // A second start replaces the day-long one, so the test has to wait for a short timer only.
    runTask(keepAwake().startKeepAwake(60));
    // This must come after both starts. A start sends a cancel of its own, which would use up the
    // single failure before the expiry gets to it.
    h.host.failNext("cancelKeepAwake", 1, "SetThreadExecutionState failed: Windows error 5");
    h.now = h.now.addSecs(61); // its end has passed

    ASSERT_TRUE(runLoopUntil([&] { return keepAwake().state().cancelFailure.has_value(); }));
    EXPECT_TRUE(keepAwake().isActive()) << "the host still holds it";
    // The notice says that keep-awake has stopped, so it must not appear while the cancel has
    // failed.
    EXPECT_FALSE(lastNotice());
    ASSERT_TRUE(runLoopUntil([&] { return !history().isEmpty(); }));
    EXPECT_EQ(history().first().result, PowerHistoryResult::failed);

    // The retry (its timer runs on) succeeds: now it has elapsed, once.
    ASSERT_TRUE(runLoopUntil([&] { return keepAwake().state() == KeepAwakeState{}; }));
    // Two entries in all: the failed attempt and the successful retry, which is now the first in
    // the list.
    ASSERT_TRUE(runLoopUntil([&] { return history().size() == 2; }));
    EXPECT_EQ(history().first().result, PowerHistoryResult::performed);
    EXPECT_EQ(history().first().reason, QStringLiteral("keep-awake-elapsed"));
    EXPECT_EQ(lastNotice(), QStringLiteral("Keep awake stopped automatically"));
    expectNoTimerLeft(std::chrono::milliseconds(150));
}

TEST_F(KeepAwakeTest, GoingAwayActionsAndExitEndItWithTheirReasons) {
    runTask(keepAwake().startKeepAwake(600));
    // Locking leaves the device running, so keep-awake survives it, while a shutdown ends it first
    // and records the power action as the reason.
    runTask(keepAwake().stopKeepAwakeBeforePowerAction(PowerAction::lock));
    EXPECT_TRUE(keepAwake().isActive()) << "lock does not end keep-awake";
    runTask(keepAwake().stopKeepAwakeBeforePowerAction(PowerAction::shutdown));
    EXPECT_FALSE(keepAwake().isActive());
    EXPECT_EQ(history().first().reason, QStringLiteral("power-action"));

    // A failed cancel before a going-away action is recorded and passed on.
    runTask(keepAwake().startKeepAwake(600));
    h.host.failNext("cancelKeepAwake", 1, "refused");
    // The exception has to reach the caller, which would otherwise go on to sleep without knowing
    // that the host still holds keep-awake. The state stays active for the same reason.
    EXPECT_THROW(runTask(keepAwake().stopKeepAwakeBeforePowerAction(PowerAction::sleep)), HostStateError);
    EXPECT_EQ(history().first().reason, QStringLiteral("request-failed"));
    EXPECT_EQ(history().first().result, PowerHistoryResult::failed);
    EXPECT_TRUE(keepAwake().isActive());

    // At exit a failure is recorded and swallowed; the next exit attempt lets go.
    h.host.failNext("cancelKeepAwake", 1, "refused");
    // Unlike the call before a power action, this one must not throw, since runTask would pass an
    // exception on and fail the test here.
    runTask(h.services->stopKeepAwakeOnExit());
    EXPECT_EQ(history().first().reason, QStringLiteral("app-exit"));
    EXPECT_EQ(history().first().result, PowerHistoryResult::failed);
    EXPECT_TRUE(keepAwake().isActive());
    runTask(h.services->stopKeepAwakeOnExit());
    EXPECT_EQ(history().first().reason, QStringLiteral("app-exit"));
    EXPECT_EQ(history().first().result, PowerHistoryResult::performed);
    EXPECT_FALSE(keepAwake().isActive());
    // The size is copied because the history changes in place; a further exit call must add
    // nothing once keep-awake is idle.
    const int entries = int(history().size());
    runTask(h.services->stopKeepAwakeOnExit());
    EXPECT_EQ(int(history().size()), entries) << "nothing to stop, nothing recorded";
}

TEST_F(KeepAwakeTest, AFailedStartLeavesItIdle) {
    h.host.failNext("keepAwake", 1, "SetThreadExecutionState failed: Windows error 87");
    EXPECT_THROW(runTask(keepAwake().startKeepAwake(600)), HostStateError);
    // Equal to a default state means that neither an end time nor a failure is left over from the
    // attempt.
    EXPECT_EQ(keepAwake().state(), KeepAwakeState{});
    // A timer wrongly started for 600 seconds would fire after 600 ms, within this wait.
    expectNoTimerLeft(std::chrono::milliseconds(700));
}

// Pins: a stop while a start waited for the host left keep-awake active after the host had
// let go, because the stop reached the host first.
TEST_F(KeepAwakeTest, AStopDuringAStartEndsItAfterTheStart) {
    // The host takes the call but leaves it unanswered, which keeps the start pending while the
    // stop is issued.
    h.host.held.insert("keepAwake");
    QCoro::Task<> start = keepAwake().startKeepAwake(600);
    ASSERT_TRUE(runLoopUntil([&] { return h.host.count("keepAwake") == 1; }));
    QCoro::Task<bool> stop = keepAwake().stopKeepAwake();
    // Gives the stop time to overtake the start, which is the order that must not happen.
    runLoopFor(std::chrono::milliseconds(50));
    // The hold is lifted before the release, so later calls are answered directly.
    h.host.held.clear();
    h.host.releaseHeld();
    runTask(std::move(start));
    EXPECT_TRUE(runTask(std::move(stop))) << "the stop ended the keep-awake the start made";
    // The host must hear the cancel last; otherwise it would stay awake while the notifier reports
    // idle.
    EXPECT_EQ(h.host.methods().back(), "cancelKeepAwake");
    EXPECT_FALSE(keepAwake().isActive());
    expectNoTimerLeft(std::chrono::milliseconds(700));
}
