/*
 * Runs the two limiters on a FakeClock, so each wait is tried just before its end and exactly at
 * it without real delay. The steps of a test build on each other: every result depends on the
 * calls and clock steps before it.
 */
#include "network/server/power_throttle.h"
#include "network/server/rate_limiter.h"

#include "server_fixture.h"

#include <gtest/gtest.h>

namespace tavrimex {
namespace {

using namespace std::chrono_literals;
using test::FakeClock;

TEST(RateLimiterTest, BurstThenOneTokenPerWholeShareOfTheWindow) {
    FakeClock clock;
    RateLimiter info(60, clock);
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(info.takeToken("10.0.0.2")) << i;
    }
    EXPECT_FALSE(info.takeToken("10.0.0.2"));
    // Another address has its own bucket.
    EXPECT_TRUE(info.takeToken("10.0.0.3"));
    clock.advance(999ms);
    EXPECT_FALSE(info.takeToken("10.0.0.2"));
    // The refused call kept lastRefill, so the accrued time adds up to one token.
    clock.advance(1ms);
    EXPECT_TRUE(info.takeToken("10.0.0.2"));
    EXPECT_FALSE(info.takeToken("10.0.0.2"));
}

TEST(RateLimiterTest, PairLimiterRefillsOneTokenPerSixSecondsAndDropsIdleBuckets) {
    FakeClock clock;
    // Ten tokens over a 60 s window make one per 6 s.
    RateLimiter pair(10, clock);
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(pair.takeToken("a"));
    }
    EXPECT_FALSE(pair.takeToken("a"));
    clock.advance(5999ms);
    EXPECT_FALSE(pair.takeToken("a"));
    clock.advance(1ms);
    EXPECT_TRUE(pair.takeToken("a"));
    EXPECT_EQ(pair.bucketCount(), 1u);
    // "a" has been idle for 121 s when the call for "b" drops its bucket; the count would
    // otherwise be 2.
    clock.advance(121s);
    EXPECT_TRUE(pair.takeToken("b"));
    EXPECT_EQ(pair.bucketCount(), 1u);
}

TEST(PowerThrottleTest, OneAcceptedRequestPerSecondPerDevice) {
    FakeClock clock;
    PowerThrottle throttle(clock);
    EXPECT_TRUE(throttle.mayAccept("d"));
    // The wait of one second runs from here and holds for this device alone.
    throttle.accept("d");
    clock.advance(999999us);
    EXPECT_FALSE(throttle.mayAccept("d"));
    EXPECT_TRUE(throttle.mayAccept("other"));
    clock.advance(1us);
    EXPECT_TRUE(throttle.mayAccept("d"));
}

} // namespace
} // namespace tavrimex
