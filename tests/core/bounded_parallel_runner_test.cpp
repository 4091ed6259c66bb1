/*
 * Checks that coroutine jobs run at most a given number at a time and that their results reach a
 * listener as a stream with an end. A test builds a job list and hands it to the runner, which
 * starts the first jobs inside its constructor. Results are then read with next() until it gives
 * an empty value. The readers take the runner by value while the tests go on asking their own
 * object, so copies have to share one state.
 */
#include "core/async/bounded_parallel_runner.h"

#include "async_test.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

using namespace std::chrono_literals;
using tavrimex::BoundedParallelRunner;
using tavrimex::test::runTask;

namespace {

// Jobs hold a probe by reference and write to it after their sleep, so it must outlive the jobs
// still in flight.
struct Probe {
    int running = 0;
    int maxRunning = 0;
    int started = 0;
    int finished = 0;
};

// A job that sleeps for the given time and yields its own number.
BoundedParallelRunner<int>::Job sleeper(Probe& probe, int number, std::chrono::milliseconds delay) {
    return [&probe, number, delay]() -> QCoro::Task<int> {
        ++probe.started;
        ++probe.running;
        // The peak is taken before the first suspension, so two overlapping jobs are counted even
        // if neither has finished.
        probe.maxRunning = std::max(probe.maxRunning, probe.running);
        co_await QCoro::sleepFor(delay);
        --probe.running;
        ++probe.finished;
        co_return number;
    };
}

// The by-value parameter keeps a runner alive in the coroutine's frame across each wait.
QCoro::Task<std::vector<int>> drain(BoundedParallelRunner<int> runner) {
    std::vector<int> results;
    while (true) {
        const auto value = co_await runner.next();
        // The check is for presence, not for the number, so a job that yields 0 does not end the
        // loop.
        if (!value) {
            break;
        }
        results.push_back(*value);
    }
    co_return results;
}

} // namespace

TEST(BoundedParallelRunnerTest, KeepsAtMostLimitInFlightAndStreamsInCompletionOrder) {
    Probe probe;
    std::vector<BoundedParallelRunner<int>::Job> jobs;
    // Jobs 1 to 4 need about 40 ms in a row, far less than the 150 ms of job 0, which makes the
    // completion order predictable.
    const std::vector<int> delays{150, 10, 10, 10, 10};
    for (int i = 0; i < 5; ++i) {
        jobs.push_back(sleeper(probe, i, std::chrono::milliseconds(delays[i])));
    }
    BoundedParallelRunner<int> runner(2, std::move(jobs));
    // No event loop has run yet, so both starts must have happened in the constructor.
    EXPECT_EQ(probe.started, 2);
    const auto results = runTask(drain(runner), 5s);
    EXPECT_EQ(probe.maxRunning, 2);
    EXPECT_EQ(probe.finished, 5);
    // The second worker runs jobs 1 to 4 one after another while job 0 is still going.
    EXPECT_EQ(results, (std::vector<int>{1, 2, 3, 4, 0}));
    EXPECT_TRUE(runner.isClosed());
}

TEST(BoundedParallelRunnerTest, BuffersResultsProducedBeforeTheListenerAsks) {
    std::vector<BoundedParallelRunner<int>::Job> jobs;
    for (int i = 0; i < 3; ++i) {
        // These jobs never suspend, so with a limit of 8 all three end during construction. Closed
        // then means that no more results will come, while three still wait to be read.
        jobs.push_back([i]() -> QCoro::Task<int> { co_return i * 10; });
    }
    BoundedParallelRunner<int> runner(8, std::move(jobs));
    EXPECT_TRUE(runner.isClosed());
    EXPECT_EQ(runTask(drain(runner), 1s), (std::vector<int>{0, 10, 20}));
}

TEST(BoundedParallelRunnerTest, EmptyJobListClosesAtOnce) {
    BoundedParallelRunner<int> runner(4, {});
    EXPECT_TRUE(runner.isClosed());
    EXPECT_TRUE(runTask(drain(runner), 1s).empty());
}

TEST(BoundedParallelRunnerTest, FailedJobYieldsNoResultAndTheStreamStillEnds) {
    std::vector<BoundedParallelRunner<int>::Job> jobs;
    jobs.push_back([]() -> QCoro::Task<int> {
        co_await QCoro::sleepFor(5ms);
        throw std::runtime_error("probe failed");
    });
    jobs.push_back([]() -> QCoro::Task<int> {
        co_await QCoro::sleepFor(10ms);
        co_return 7;
    });
    // With a limit of 1 the second job can start only after the first has thrown, so the 7 shows
    // that a failure frees its slot.
    BoundedParallelRunner<int> runner(1, std::move(jobs));
    EXPECT_EQ(runTask(drain(runner), 2s), std::vector<int>{7});
}

TEST(BoundedParallelRunnerTest, CancelAfterFirstResultStartsNothingMoreAndEndsWhenARunningJobEnds) {
    Probe probe;
    std::vector<BoundedParallelRunner<int>::Job> jobs;
    jobs.push_back(sleeper(probe, 0, 10ms));
    jobs.push_back(sleeper(probe, 1, 80ms));
    jobs.push_back(sleeper(probe, 2, 10ms));
    jobs.push_back(sleeper(probe, 3, 10ms));
    // Jobs 0 and 1 start together. Job 0 ends after about 10 ms, so the cancel falls while job 1
    // still sleeps.
    BoundedParallelRunner<int> runner(2, std::move(jobs));
    auto consume = [](BoundedParallelRunner<int> r) -> QCoro::Task<std::vector<int>> {
        std::vector<int> seen;
        while (true) {
            const auto value = co_await r.next();
            if (!value) {
                break;
            }
            seen.push_back(*value);
            r.cancel();
        }
        co_return seen;
    };
    const auto seen = runTask(consume(runner), 2s);
    EXPECT_EQ(seen, std::vector<int>{0});
    // The listener cancelled inside the first result, before that worker took job 2.
    EXPECT_EQ(probe.started, 2);
    EXPECT_TRUE(runner.isClosed());
    // The job in flight at the cancel runs to its end, and its result is not emitted.
    ASSERT_TRUE(tavrimex::test::runLoopUntil([&] { return probe.finished == 2; }, 2s));
    EXPECT_FALSE(runTask(runner.next(), 1s).has_value());
}

TEST(BoundedParallelRunnerTest, CancelWhileNothingRunsClosesAtOnce) {
    std::vector<BoundedParallelRunner<int>::Job> jobs;
    jobs.push_back([]() -> QCoro::Task<int> { co_return 1; });
    BoundedParallelRunner<int> runner(1, std::move(jobs));
    runner.cancel();
    EXPECT_TRUE(runner.isClosed());
    Probe probe;
    std::vector<BoundedParallelRunner<int>::Job> slow;
    slow.push_back(sleeper(probe, 0, 30ms));
    slow.push_back(sleeper(probe, 1, 30ms));
    BoundedParallelRunner<int> cancelledEarly(1, std::move(slow));
    cancelledEarly.cancel();
    EXPECT_FALSE(cancelledEarly.isClosed()); // the first job is still in flight
    EXPECT_TRUE(runTask(drain(cancelledEarly), 2s).empty());
    // The end of the first job frees the slot, but after a cancel the second job must not take it.
    EXPECT_EQ(probe.started, 1);
}
