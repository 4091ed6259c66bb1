/*
 * Checks the coroutine helpers against short real timers on the Qt event loop. QCoro tasks start
 * running when they are called and return at their first wait, so several tests start two or more
 * tasks, look at the state in between, and only then await them. The durations are picked so that
 * overlapping, waiting or timing out would give a different count, log or flag. Captures and
 * pointers refer to locals of the test, which therefore has to outlast the tasks.
 */
#include "core/async/detach.h"
#include "core/async/lifetime_token.h"
#include "core/async/serial_queue.h"
#include "core/async/settle.h"
#include "core/async/shared_operation.h"
#include "core/async/wait_all.h"

#include "async_test.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tavrimex;
using namespace std::chrono_literals;

namespace {

// The timer lives in the coroutine frame and so survives the wait. Awaiting it returns control to
// the event loop, which lets other tasks run in the meantime.
QCoro::Task<> sleepFor(std::chrono::milliseconds d) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(d);
    co_await timer;
}

} // namespace

TEST(SharedOperationTest, LaterCallersJoinTheRunningOperation) {
    SharedOperation<int> op;
    int starts = 0;
    // The result depends on how often the operation was started: 1 * 10 = 10 for the shared run
    // and 2 * 10 = 20 for the later one. A second start during the first run would show in the
    // values as well as in the counter.
    auto start = [&]() -> QCoro::Task<int> {
        ++starts;
        co_await sleepFor(30ms);
        co_return starts * 10;
    };
    auto both = [&]() -> QCoro::Task<std::pair<int, int>> {
        auto first = op.run(start);
        auto second = op.run(start);
        // Checked before the first await, while the operation is still inside its 30 ms sleep.
        EXPECT_TRUE(op.isRunning());
        const int a = co_await first;
        const int b = co_await second;
        co_return std::pair{a, b};
    };
    const auto [a, b] = test::runTask(both());
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 10);
    EXPECT_FALSE(op.isRunning());
    // After it finished, the next caller starts a fresh run.
    EXPECT_EQ(test::runTask(op.run(start)), 20);
}

TEST(SharedOperationTest, JoinersSeeTheFailure) {
    SharedOperation<> op;
    auto failing = []() -> QCoro::Task<> {
        co_await sleepFor(10ms);
        throw std::runtime_error("boom");
    };
    auto both = [&]() -> QCoro::Task<int> {
        auto first = op.run(failing);
        auto second = op.run(failing);
        // Each await has its own try block, so the first failure cannot hide whether the second
        // caller gets one too. The expected count is therefore 2.
        int failures = 0;
        try {
            co_await first;
        } catch (const std::runtime_error&) {
            ++failures;
        }
        try {
            co_await second;
        } catch (const std::runtime_error&) {
            ++failures;
        }
        co_return failures;
    };
    EXPECT_EQ(test::runTask(both()), 2);
    EXPECT_FALSE(op.isRunning());
}

TEST(SharedOperationTest, JoinWaitsForTheRunningOperationAndNeverStartsOne) {
    SharedOperation<int> op;
    EXPECT_EQ(test::runTask(op.join()), 0) << "nothing runs: a default value at once";
    EXPECT_FALSE(op.isRunning());
    int starts = 0;
    auto start = [&]() -> QCoro::Task<int> {
        ++starts;
        co_await sleepFor(20ms);
        co_return 7;
    };
    auto both = [&]() -> QCoro::Task<int> {
        // This run is suspended in its sleep when join() is called, so join() has something to
        // wait for. The 7 it returns comes from that run, and the counter stays at 1.
        auto running = op.run(start);
        const int joined = co_await op.join();
        co_await running;
        co_return joined;
    };
    EXPECT_EQ(test::runTask(both()), 7);
    EXPECT_EQ(starts, 1);
}

// A detached task runs to its end; what escapes it reaches the handler, and a watch kept
// across its waits tells it whether its owner is still there.
TEST(DetachTest, RunsToTheEndReportsEscapesAndSeesItsOwnerLeave) {
    auto owner = std::make_unique<LifetimeToken>();
    bool finished = false;
    // Starts as true, so the final false can only come from the task having asked its watch.
    bool ownerSeenAlive = true;
    // The lambda captures nothing and takes its data as parameters, which are copied into the
    // coroutine frame. The closure is a temporary that is gone after this statement, while the
    // task is still sleeping, so captures would dangle.
    detach([](LifetimeToken::Watch alive, bool* done, bool* seen) -> QCoro::Task<> {
        co_await sleepFor(20ms);
        *seen = alive.alive();
        *done = true;
    }(owner->watch(), &finished, &ownerSeenAlive));
    // The task is still within its 20 ms sleep here, so the owner goes away between the start of
    // the task and its look at the watch.
    owner.reset();
    QString reported;
    detach(
        []() -> QCoro::Task<int> {
            co_await sleepFor(10ms);
            throw std::runtime_error("lost");
        }(),
        [&reported](const std::exception& e) { reported = QString::fromUtf8(e.what()); });
    // Both tasks write to locals through pointers or references, so the test must not go on before
    // they have ended. An ASSERT stops it if they do not finish in time.
    ASSERT_TRUE(test::runLoopUntil([&] { return finished && !reported.isEmpty(); }, 2s));
    EXPECT_FALSE(ownerSeenAlive);
    EXPECT_EQ(reported, QStringLiteral("lost"));

    LifetimeToken token;
    const LifetimeToken::Watch watch = token.watch();
    EXPECT_TRUE(watch);
    // A token can also be ended without being destroyed, and watches taken earlier then turn
    // false. A watch that never belonged to a token is false from the start.
    token.end();
    EXPECT_FALSE(watch);
    EXPECT_FALSE(LifetimeToken::Watch{});
}

TEST(WaitAllTest, FinishesWhenAllDoneOrAtTheLimit) {
    std::vector<QCoro::Task<>> quick;
    quick.push_back(sleepFor(10ms));
    quick.push_back(sleepFor(20ms));
    EXPECT_TRUE(test::runTask(waitAllWithTimeout(std::move(quick), 1s)));

    bool slowFinished = false;
    // The closure and the flag stay on the test's stack while the task runs on past the limit. The
    // later wait for the flag keeps both alive until the task has used them.
    auto slow = [&]() -> QCoro::Task<> {
        co_await sleepFor(300ms);
        slowFinished = true;
    };
    std::vector<QCoro::Task<>> mixed;
    mixed.push_back(sleepFor(5ms));
    mixed.push_back(slow());
    // The 5 ms task is done at the 50 ms limit but the 300 ms task is not, so the result is false
    // and the flag is still unset.
    EXPECT_FALSE(test::runTask(waitAllWithTimeout(std::move(mixed), 50ms)));
    EXPECT_FALSE(slowFinished);
    EXPECT_TRUE(test::runLoopUntil([&] { return slowFinished; }, 2s)) << "the late task goes on detached";

    // An empty list has nothing to wait for and counts as all done.
    EXPECT_TRUE(test::runTask(waitAllWithTimeout({}, 10ms)));

    auto failing = []() -> QCoro::Task<> {
        co_await sleepFor(5ms);
        throw std::runtime_error("cleanup failed");
    };
    std::vector<QCoro::Task<>> withFailure;
    withFailure.push_back(failing());
    // Ends long before the limit of one second, so the false below can only come from the failure
    // and not from a timeout.
    withFailure.push_back(sleepFor(20ms));
    EXPECT_FALSE(test::runTask(waitAllWithTimeout(std::move(withFailure), 1s))) << "a failure is reported";
}

TEST(SerialQueueTest, JobsRunOneAfterAnotherInOrder) {
    SerialQueue queue;
    std::vector<int> log;
    // Each job logs n when it starts and -n when its sleep is over. Overlapping jobs would put 2
    // before -1, because the first job sleeps longest.
    auto job = [&](int n, std::chrono::milliseconds d, bool fail) {
        // The queue is given a callable instead of a task, since a QCoro task would start as soon
        // as it was created and not when its turn comes.
        return [&log, n, d, fail]() -> QCoro::Task<int> {
            log.push_back(n);
            co_await sleepFor(d);
            log.push_back(-n);
            if (fail) {
                // Thrown after -n is logged, so a failing job leaves the same pair in the log as
                // one that succeeds.
                throw std::runtime_error("write failed");
            }
            co_return n;
        };
    };
    auto all = [&]() -> QCoro::Task<int> {
        auto a = queue.enqueue<int>(job(1, 30ms, false));
        auto b = queue.enqueue<int>(job(2, 5ms, true));
        auto c = queue.enqueue<int>(job(3, 5ms, false));
        // Jobs that wait and the one that runs are both counted, and none can have finished yet
        // because the event loop has not run since the first enqueue.
        EXPECT_EQ(queue.pending(), 3);
        int sum = co_await a;
        try {
            co_await b;
        } catch (const std::runtime_error&) {
            sum += 100;
        }
        sum += co_await c;
        co_await queue.drain();
        co_return sum;
    };
    // The sum is 1 from the first job, 100 for the caught failure of the second and 3 from the
    // third. The 104 thus shows that the failure reached its own caller and no other.
    EXPECT_EQ(test::runTask(all()), 104);
    EXPECT_EQ(log, (std::vector<int>{1, -1, 2, -2, 3, -3})) << "a failed job does not stop the queue";
    EXPECT_EQ(queue.pending(), 0);
}

namespace {

struct PortClosed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One ending for each kind of outcome: a value, an exception below std::runtime_error, one from
// another std branch, and a thrown int that has no std::exception base.
enum class Ending { value, derivedFailure, logicFailure, foreignFailure };

// Suspends first, so that settle() really waits; the list travels through the frames the
// way a caller's owned argument does.
QCoro::Task<QStringList> listAfterWait(QStringList list, Ending ending) {
    co_await sleepFor(5ms);
    switch (ending) {
    case Ending::value:
        break;
    case Ending::derivedFailure:
        throw PortClosed("port closed");
    case Ending::logicFailure:
        throw std::logic_error("bad state");
    case Ending::foreignFailure:
        throw 7;
    }
    co_return list;
}

// QStringList shares its data between copies and counts the references. This object holds the only
// one outside the test, so a copy left behind or released twice by a coroutine frame would upset
// that count.
const QStringList kSharedList = {QStringLiteral("a"), QStringLiteral("b")};

} // namespace

TEST(SettleTest, GivesTheValueOrTheFailureWithoutThrowing) {
    struct Row {
        const char* name;
        Ending ending;
        // The three flags are what is<T>() should say for std::runtime_error, PortClosed and
        // std::exception. A PortClosed matches all three through its bases, a std::logic_error
        // only the last, and an int none.
        bool isRuntimeError;
        bool isPortClosed;
        bool isStdException;
    };
    const Row rows[] = {
        {"value", Ending::value, false, false, false},
        {"derived failure", Ending::derivedFailure, true, true, true},
        {"other std failure", Ending::logicFailure, false, false, true},
        {"failure that is no std::exception", Ending::foreignFailure, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Ending ending = row.ending;
        // The ending is passed as a parameter and the list is moved into the inner task, so each
        // frame owns what it uses across the waits.
        auto run = [](Ending how) -> QCoro::Task<Settled<QStringList>> {
            QStringList list = kSharedList;
            co_return co_await settle(listAfterWait(std::move(list), how));
        };
        const Settled<QStringList> settled = test::runTask(run(ending));
        const bool expectOk = ending == Ending::value;
        EXPECT_EQ(settled.ok(), expectOk);
        EXPECT_EQ(settled.failed(), !expectOk);
        EXPECT_EQ(bool(settled.failure()), !expectOk);
        EXPECT_EQ(settled.is<std::runtime_error>(), row.isRuntimeError);
        EXPECT_EQ(settled.is<PortClosed>(), row.isPortClosed);
        EXPECT_EQ(settled.is<std::exception>(), row.isStdException);
        if (expectOk) {
            EXPECT_EQ(settled.value(), kSharedList);
            EXPECT_NO_THROW(settled.rethrow());
        } else if (ending == Ending::derivedFailure) {
            // The same exception goes on, not a copy sliced to a base.
            EXPECT_THROW(settled.rethrow(), PortClosed);
        } else if (ending == Ending::logicFailure) {
            EXPECT_THROW(settled.rethrow(), std::logic_error);
        } else {
            EXPECT_THROW(settled.rethrow(), int);
        }
    }
    // The value owned a copy of the shared list; every copy is gone again, none freed twice.
    EXPECT_TRUE(kSharedList.isDetached());
    EXPECT_EQ(kSharedList, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

// The point of settle(): the coroutine goes on after the failure, may await again, and only
// then passes the failure on to its own caller.
TEST(SettleTest, TheCallerGoesOnAwaitingAfterAFailureAndPassesItOn) {
    std::vector<QString> steps;
    auto failing = [](std::vector<QString>* log) -> QCoro::Task<> {
        co_await sleepFor(5ms);
        log->push_back(QStringLiteral("failing"));
        throw PortClosed("port closed");
    };
    auto caller = [](QCoro::Task<> work, std::vector<QString>* log) -> QCoro::Task<> {
        // The failure is kept in the result instead of being thrown here. That is what allows the
        // second sleep, since a co_await is not permitted inside a catch handler.
        const Settled<> done = co_await settle(std::move(work));
        log->push_back(done.failed() ? QStringLiteral("saw failure") : QStringLiteral("saw success"));
        co_await sleepFor(5ms);
        log->push_back(QStringLiteral("cleaned up"));
        // Throws the stored failure again, or does nothing after a success, so the last log entry
        // appears only on the success path.
        done.rethrow();
        log->push_back(QStringLiteral("after rethrow"));
    };
    // The missing "after rethrow" entry shows that the exception left the caller at rethrow(),
    // after the clean-up had been logged.
    EXPECT_THROW(test::runTask(caller(failing(&steps), &steps)), PortClosed);
    EXPECT_EQ(steps, (std::vector<QString>{QStringLiteral("failing"), QStringLiteral("saw failure"),
                                           QStringLiteral("cleaned up")}));

    // The log is emptied for the success run. Its task logs nothing itself, so the three entries
    // expected next all come from the caller.
    steps.clear();
    EXPECT_NO_THROW(test::runTask(caller(sleepFor(5ms), &steps)));
    EXPECT_EQ(steps, (std::vector<QString>{QStringLiteral("saw success"), QStringLiteral("cleaned up"),
                                           QStringLiteral("after rethrow")}));
}
