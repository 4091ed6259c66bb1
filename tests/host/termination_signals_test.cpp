// The host's signal handling in-process: the first signal asks the app to end, a second one or the
// grace time ends the loop anyway.
#include "async_test.h"
#include "termination_signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

using namespace tavrimex;
using namespace tavrimex::host;
using namespace std::chrono_literals;

namespace {

struct Seen {
    int asked = 0;
    std::vector<int> ended;
};

TerminationSignals::Handlers recordInto(Seen& seen) {
    TerminationSignals::Handlers handlers;
    handlers.askToEnd = [&seen] { ++seen.asked; };
    handlers.endNow = [&seen](int code) { seen.ended.push_back(code); };
    return handlers;
}

TEST(TerminationSignals, FirstSignalAsksSecondEndsNow) {
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        Seen seen;
        TerminationSignals termination(recordInto(seen), 10s);
        ASSERT_EQ(::raise(sig), 0);
        ASSERT_TRUE(test::runLoopUntil([&] { return seen.asked > 0; }, 2s));
        EXPECT_TRUE(seen.ended.empty()) << "the app gets its chance to end itself";

        ASSERT_EQ(::raise(SIGTERM), 0);
        ASSERT_TRUE(test::runLoopUntil([&] { return !seen.ended.empty(); }, 2s));
        EXPECT_EQ(seen.ended, std::vector<int>{kInsistedExitCode});
        EXPECT_EQ(seen.asked, 1);
    }
}

TEST(TerminationSignals, AnAppThatDoesNotEndIsEndedAfterTheGraceTime) {
    Seen seen;
    TerminationSignals termination(recordInto(seen), 100ms);
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(test::runLoopUntil([&] { return !seen.ended.empty(); }, 3s));
    EXPECT_EQ(seen.asked, 1);
    EXPECT_EQ(seen.ended, std::vector<int>{kOverdueExitCode});

    // Nothing further once it has ended: a late signal is absorbed, not handled twice.
    ASSERT_EQ(::raise(SIGTERM), 0);
    test::runLoopFor(50ms);
    EXPECT_EQ(seen.ended.size(), 1u);
}

} // namespace
