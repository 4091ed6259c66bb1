#include "server_fixture.h"

#include "async_test.h"
#include "network/http/https_server.h"

#include <QElapsedTimer>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace tavrimex {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using test::ServerHarness;

void spendInfoTokens(ServerHarness& h, int count) {
    for (int i = 0; i < count; ++i) {
        ASSERT_TRUE(h.send("GET", "/kestro/remote/info?deviceId=x")) << i;
    }
}

TEST(ServerLifecycleTest, PublishesTheRunningServerAndStopsCleanly) {
    ServerHarness h;
    const auto& state = h.notifier->serverState();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->alias, "Desk");
    EXPECT_EQ(state->port, h.port);
    EXPECT_FALSE(state->pairResponseHandler);
    EXPECT_TRUE(h.env.events.contains(QStringLiteral("mdns advertise %1").arg(h.port)));
    // A second start leaves the running server untouched.
    EXPECT_FALSE(runTask(h.notifier->startServer("Other", h.port)));
    EXPECT_EQ(h.notifier->serverState()->alias, "Desk");

    test::TlsTestClient idle;
    ASSERT_TRUE(idle.connectTo(h.port));
    runTask(h.notifier->stopServer());
    EXPECT_FALSE(h.notifier->serverState());
    EXPECT_TRUE(idle.waitClosed(2s));
    QTcpServer again;
    EXPECT_TRUE(again.listen(QHostAddress::LocalHost, h.port));
    // Stopping again, with nothing running, is harmless.
    runTask(h.notifier->stopServer());
}

TEST(ServerLifecycleTest, BlankAliasAndOutOfRangePortFallBack) {
    ServerHarness h;
    runTask(h.notifier->stopServer());
    // Port 0 and 70000 both mean the default port; it may be taken on this machine, so
    // only the published alias and port are checked when the start succeeds.
    try {
        const auto state = runTask(h.notifier->startServer("   ", 70000));
        ASSERT_TRUE(state);
        EXPECT_EQ(state->port, 41285);
        EXPECT_FALSE(state->alias.trimmed().isEmpty());
        EXPECT_NE(state->alias, "   ");
    } catch (const HttpServerError&) {
        GTEST_SKIP() << "port 41285 is in use on this machine";
    }
}

TEST(ServerLifecycleTest, ABusyPortFailsTheStartAndPublishesNothing) {
    ServerHarness h;
    runTask(h.notifier->stopServer());
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, h.port));
    EXPECT_THROW(runTask(h.notifier->startServer("Desk", h.port)), HttpServerError);
    EXPECT_FALSE(h.notifier->serverState());
    squatter.close();
    EXPECT_TRUE(runTask(h.notifier->startServer("Desk", h.port)));
}

TEST(ServerLifecycleTest, ReadinessFailsOnA429AndRestartKeepsTheInfoBucket) {
    ServerHarness h;
    // The start's own probe spent one token of 127.0.0.1; spend the rest.
    spendInfoTokens(h, 59);
    EXPECT_EQ(h.send("GET", "/kestro/remote/info?deviceId=x")->status, 429);

    runTask(h.notifier->stopServer());
    try {
        runTask(h.notifier->startServer("Desk", h.port), 10s);
        FAIL() << "the start should fail";
    } catch (const ServerNotReady& e) {
        EXPECT_STREQ(e.what(), "HTTPS server did not become ready: Unexpected HTTPS readiness response: 429");
        EXPECT_TRUE(e.url().startsWith(
            QStringLiteral("https://127.0.0.1:%1/kestro/remote/info?deviceId=").arg(h.port)));
    }
    EXPECT_FALSE(h.notifier->serverState());
    QTcpServer again;
    EXPECT_TRUE(again.listen(QHostAddress::LocalHost, h.port)) << "the failed start left its socket open";
    again.close();

    // One token refills per second of the monotonic clock.
    h.clock.advance(1s);
    EXPECT_TRUE(runTask(h.notifier->startServer("Desk", h.port)));
    EXPECT_EQ(h.send("GET", "/kestro/remote/info?deviceId=x")->status, 429);
}

TEST(ServerLifecycleTest, ReadinessGivesUpAfterTwentyAttemptsFiftyMillisecondsApart) {
    ServerNotifierOptions options = ServerHarness::defaultOptions();
    ServerHarness h(options);
    spendInfoTokens(h, 59);
    runTask(h.notifier->stopServer());
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_THROW(runTask(h.notifier->startServer("Desk", h.port), 10s), ServerNotReady);
    // 19 pauses of 50 ms lie between the 20 attempts.
    EXPECT_GE(elapsed.elapsed(), 19 * 50);
}

// Pins: a stop while the start waited for readiness left the server bound and the start
// published it afterwards.
TEST(ServerLifecycleTest, AStopDuringTheStartEndsIt) {
    ServerHarness h;
    runTask(h.notifier->stopServer());
    QCoro::Task<std::optional<ServerState>> start = h.notifier->startServer("Desk", h.port);
    runTask(h.notifier->stopServer());
    EXPECT_FALSE(runTask(std::move(start), 15s));
    EXPECT_FALSE(h.notifier->serverState());
    QTcpServer again;
    EXPECT_TRUE(again.listen(QHostAddress::LocalHost, h.port)) << "the stopped start still listens";
    again.close();
    EXPECT_TRUE(runTask(h.notifier->startServer("Desk", h.port))) << "a later start runs normally";
}

// Pins: a start whose notifier went while it waited for readiness wrote through it afterwards.
TEST(ServerLifecycleTest, AStartOutlivedByItsNotifierPublishesNothing) {
    ServerHarness h;
    runTask(h.notifier->stopServer());
    QCoro::Task<std::optional<ServerState>> start = h.notifier->startServer("Desk", h.port);
    h.notifier.reset();
    EXPECT_FALSE(runTask(std::move(start), 15s));
    EXPECT_FALSE(h.state.state());
}

TEST(ServerLifecycleTest, RestartKeepsThePairLimiterBuckets) {
    ServerHarness h;
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(h.send("POST", "/kestro/remote/pair", "{}", &h.peer())->status, 400) << i;
    }
    EXPECT_TRUE(runTask(h.notifier->restartServerWith("Desk", h.port)));
    const auto response = h.send("POST", "/kestro/remote/pair", "{}", &h.peer());
    EXPECT_EQ(response->status, 429);
    EXPECT_EQ(response->body, R"({"message":"Too many requests"})");
}

TEST(ServerLifecycleTest, RateLimitsPerAddress) {
    ServerHarness h;
    spendInfoTokens(h, 59);
    EXPECT_EQ(h.send("GET", "/kestro/remote/info")->status, 429);
    // HEAD counts like GET.
    EXPECT_EQ(h.send("HEAD", "/kestro/remote/info", std::nullopt, nullptr, true)->status, 429);
    h.clock.advance(1s);
    EXPECT_EQ(h.send("GET", "/kestro/remote/info")->status, 200);
    EXPECT_EQ(h.send("GET", "/kestro/remote/info")->status, 429);
}

} // namespace
} // namespace tavrimex
