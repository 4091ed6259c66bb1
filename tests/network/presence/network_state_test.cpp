/*
 * Checks how the notifier turns the host's adapter list, a platform list and a Wi-Fi address into
 * ordered local addresses, when a new list counts as a change, and how overlapping or bunched
 * refreshes behave. The fixture gives the notifier callbacks into its own fields, so a test fills
 * those, runs a refresh and reads the state. The callbacks capture the fixture, so a notifier must
 * not outlive it.
 */
#include "network/presence/network_state_notifier.h"

#include "network/discovery/network_change_watcher.h"

#include "async_test.h"
#include "core/async/shared_result.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <deque>

using namespace std::chrono_literals;
using namespace tavrimex;

namespace {

// All six keys are present here; taking one away makes an answer malformed, as a test below does.
QVariantMap hostEntry(const QString& address, int prefix, bool preferred = true) {
    return QVariantMap{
        {QStringLiteral("address"), address},  {QStringLiteral("interfaceName"), QStringLiteral("Ethernet")},
        {QStringLiteral("interfaceIndex"), 7}, {QStringLiteral("prefixLength"), prefix},
        {QStringLiteral("isUp"), true},        {QStringLiteral("isPreferred"), preferred}};
}

// A host whose answers the test queues; a gated answer waits until the test opens it.
struct FakeHost {
    struct Answer {
        QVariant value;
        // Copies of a SharedResult share one outcome, so the test can open its own copy and
        // release the answer waiting on the queued one. Empty means the answer comes without
        // waiting.
        std::optional<SharedResult<>> gate;
    };
    std::deque<Answer> answers;
    QVariant fallbackAnswer;
    int calls = 0;

    // The call is counted before any wait, so a test can tell a refresh held at a gate from one
    // that has not asked yet. Once the queue is empty, the fallback serves further calls.
    static QCoro::Task<QVariant> answer(FakeHost* host) {
        ++host->calls;
        if (host->answers.empty()) {
            // A copy: QCoro moves from the value it returns.
            QVariant value = host->fallbackAnswer;
            co_return value;
        }
        // Copied and popped before the wait: a second call made meanwhile takes the next answer,
        // and nothing here points into the deque.
        Answer next = host->answers.front();
        host->answers.pop_front();
        if (next.gate) {
            co_await *next.gate;
        }
        co_return next.value;
    }
};

class NetworkStateTest : public ::testing::Test {
protected:
    std::unique_ptr<NetworkStateNotifier> make(bool watch = false) {
        NetworkStateSources sources;
        sources.hostInterfaceAddresses = [this] { return FakeHost::answer(&host); };
        sources.platformAdapters = [this] { return platform; };
        sources.wifiAddress = [this] { return wifi; };
        sources.watchConnectivity = watch;
        auto notifier = std::make_unique<NetworkStateNotifier>(sources, false);
        QObject::connect(notifier.get(), &StateHolder::changed, [this] { ++changes; });
        return notifier;
    }

    FakeHost host;
    QList<NetworkAdapter> platform;
    std::optional<QString> wifi;
    int changes = 0;
};

TEST_F(NetworkStateTest, HostAdaptersGiveOrderedLocalAndLegacyAddresses) {
    wifi = QStringLiteral("10.0.0.7");
    host.fallbackAnswer = QVariantList{
        hostEntry(QStringLiteral("192.168.56.1"), 24), hostEntry(QStringLiteral("192.168.1.20"), 24),
        hostEntry(QStringLiteral("10.8.0.6"), 32), hostEntry(QStringLiteral("8.8.8.8"), 24)};
    auto notifier = make();
    test::runTask(notifier->refreshNetworkState(), 5s);
    EXPECT_EQ(notifier->state().localIps,
              (QStringList{QStringLiteral("10.0.0.7"), QStringLiteral("192.168.1.20"),
                           QStringLiteral("10.8.0.6"), QStringLiteral("192.168.56.1")}));
    EXPECT_TRUE(notifier->state().initialized);
    EXPECT_EQ(notifier->legacyScanAddresses(),
              (QStringList{QStringLiteral("10.0.0.7"), QStringLiteral("192.168.1.20"),
                           QStringLiteral("192.168.56.1")}));
    EXPECT_EQ(changes, 1);
}

TEST_F(NetworkStateTest, MalformedHostAnswerFallsBackToThePlatformList) {
    QVariantMap broken = hostEntry(QStringLiteral("192.168.1.20"), 24);
    broken.remove(QStringLiteral("isPreferred"));
    host.fallbackAnswer = QVariantList{hostEntry(QStringLiteral("10.0.0.5"), 8), broken};
    platform = {
        NetworkAdapter{QStringLiteral("192.168.7.3"), QStringLiteral("eth0"), 2, std::nullopt, true, true}};
    auto notifier = make();
    test::runTask(notifier->refreshNetworkState(), 5s);
    EXPECT_EQ(notifier->state().localIps, QStringList{QStringLiteral("192.168.7.3")});
    EXPECT_EQ(notifier->legacyScanAddresses(), QStringList{QStringLiteral("192.168.7.3")});
}

TEST_F(NetworkStateTest, OnlyAChangedOrderedListReplacesTheState) {
    host.fallbackAnswer =
        QVariantList{hostEntry(QStringLiteral("192.168.1.20"), 24), hostEntry(QStringLiteral("10.0.0.5"), 8)};
    auto notifier = make();
    test::runTask(notifier->refreshNetworkState(), 5s);
    test::runTask(notifier->reloadNetworkState(), 5s);
    EXPECT_EQ(changes, 1);
    // Same two addresses, other order: the count goes from 1 to 2, while the identical reload
    // above left it at 1.
    host.fallbackAnswer =
        QVariantList{hostEntry(QStringLiteral("10.0.0.5"), 8), hostEntry(QStringLiteral("192.168.1.20"), 24)};
    test::runTask(notifier->reloadNetworkState(), 5s);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(notifier->state().localIps.first(), QStringLiteral("10.0.0.5"));
}

// Regression: a slow older refresh finishing last overwrote the newer network state.
TEST_F(NetworkStateTest, AnOlderRefreshNeverOverwritesANewerOne) {
    SharedResult<> gate;
    host.answers.push_back({QVariantList{hostEntry(QStringLiteral("192.168.1.20"), 24)}, gate});
    host.answers.push_back({QVariantList{hostEntry(QStringLiteral("10.0.0.5"), 8)}, std::nullopt});
    auto notifier = make();
    auto first = notifier->refreshNetworkState();
    auto second = notifier->reloadNetworkState();
    EXPECT_EQ(host.calls, 1) << "the second refresh waits for the first";
    gate.setValue();
    test::runTask(std::move(first), 5s);
    test::runTask(std::move(second), 5s);
    EXPECT_EQ(host.calls, 2);
    EXPECT_EQ(notifier->state().localIps, QStringList{QStringLiteral("10.0.0.5")});
}

TEST_F(NetworkStateTest, ConnectivityBurstGivesOneRefreshAfterTheDebounce) {
    host.fallbackAnswer = QVariantList{hostEntry(QStringLiteral("10.0.0.5"), 8)};
    auto notifier = make(true);
    test::runTask(notifier->refreshNetworkState(), 5s);
    ASSERT_NE(notifier->watcher(), nullptr);
    const int before = host.calls;
    // A loaded machine can stretch the loop's turns: judge "not yet" only while the burst
    // really stayed inside the debounce.
    QElapsedTimer burst;
    burst.start();
    for (int i = 0; i < 3; ++i) {
        notifier->watcher()->notifyChanged();
        test::runLoopFor(50ms);
    }
    // Three turns of 50 ms normally end near 150 ms, well below this limit; a slower run skips the
    // check instead of failing.
    if (burst.elapsed() < 350) {
        EXPECT_EQ(host.calls, before);
    }
    ASSERT_TRUE(test::runLoopUntil([&] { return host.calls == before + 1; }, 2s));
    // A further half second gives a second refresh time to show up.
    test::runLoopFor(500ms);
    EXPECT_EQ(host.calls, before + 1);
}

} // namespace
