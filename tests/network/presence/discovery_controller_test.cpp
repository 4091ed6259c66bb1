/*
 * Runs the discovery controller over the real registry, checker, multicast and mDNS services, with
 * fakes only at the edges: a backend that counts what it is asked to create, a prober that records
 * its probes and a manual clock. The tests cover how overlapping restart requests are merged,
 * which addresses a smart scan probes, and how a restart or scan ends when its controller is
 * destroyed while it waits. The work is done by coroutines, so a test must turn the event loop for
 * it to progress.
 */
#include "network/presence/discovery_controller.h"
#include "network/presence/mdns_presence_service.h"
#include "network/presence/multicast_service.h"
#include "network/presence/nearby_devices_notifier.h"
#include "network/presence/presence_checker.h"

#include "async_test.h"
#include "presence_fakes.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace tavrimex;

namespace {

// An mDNS stack that only counts; each start takes a few milliseconds, like a real one.
class CountingBackend : public MdnsBackend {
public:
    class Broadcast : public MdnsBroadcast {
    public:
        explicit Broadcast(QString name) : m_name(std::move(name)) {}
        // Suspending here keeps a restart in progress across turns of the event loop, which gives
        // the overlap and lifetime tests a window to act in.
        QCoro::Task<> ready() override { co_await QCoro::sleepFor(30ms); }
        void start() override {}
        void stop() override {}
        QString serviceName() const override { return m_name; }

    private:
        QString m_name;
    };
    class Discovery : public MdnsDiscovery {
    public:
        QCoro::Task<> ready() override { co_await QCoro::sleepFor(30ms); }
        void start() override {}
        void stop() override {}
        // Nothing is ever reported as found or resolved, so the devices these tests see come from
        // probes.
        QCoro::Task<> resolve(MdnsService) override { co_return; }
    };

    // Counts creations, not calls to start(), and keeps a copy of the description so that a test
    // can check the port and name of the latest broadcast.
    std::unique_ptr<MdnsBroadcast> createBroadcast(const MdnsServiceDescription& description) override {
        ++broadcasts;
        descriptions.push_back(description);
        return std::make_unique<Broadcast>(description.name);
    }
    std::unique_ptr<MdnsDiscovery> createDiscovery(const QString&) override {
        ++discoveries;
        return std::make_unique<Discovery>();
    }

    int broadcasts = 0;
    int discoveries = 0;
    std::vector<MdnsServiceDescription> descriptions;
};

// Later members are built from earlier ones, so the declaration order matters: clock, environment,
// prober and backend come first. The controller comes last and is therefore destroyed first, while
// the services it was given still exist.
class DiscoveryControllerTest : public ::testing::Test {
protected:
    // registryOptions() already reads the clock in this initializer list, which works because
    // clock is declared before checker. The controller gets the local addresses through a lambda
    // that reads legacy at each call, so a test can set them after construction. The 10 ms is the
    // answer wait of a smart scan, kept short for speed.
    DiscoveryControllerTest()
        : registry(env, clock.clock()), checker(registry, env, prober, registryOptions()),
          multicast(env, registry, checker, multicastOptions()),
          mdns(
              env, registry, checker, backend, [] { return QStringList{QStringLiteral("10.0.0.5")}; },
              [this] { ++refreshes; }),
          controller(
              env, registry, checker, multicast, mdns, [this] { return legacy; },
              DiscoveryControllerOptions{true, 10ms}) {
        env.settings.multicastScan = false; // no sockets unless a test wants them
        env.settings.deviceName = QStringLiteral("Desk");
    }

    // Gives the checker the same manual clock as the registry, and no refresh timer, so no
    // periodic refresh adds probes to the counts.
    NearbyDevicesOptions registryOptions() {
        NearbyDevicesOptions o;
        o.clock = clock.clock();
        o.startRefreshTimer = false;
        return o;
    }
    static MulticastServiceOptions multicastOptions() {
        MulticastServiceOptions o;
        o.interfaceLister = [] { return QList<MulticastInterface>{}; };
        o.socket.defaultRouteFallback = false; // nothing leaves the machine
        return o;
    }

    test::ManualClock clock;
    test::FakePresenceEnvironment env;
    test::FakePeerProber prober;
    CountingBackend backend;
    int refreshes = 0;
    QStringList legacy;
    NearbyDevicesNotifier registry;
    PresenceChecker checker;
    MulticastService multicast;
    MdnsPresenceService mdns;
    DiscoveryController controller;
};

TEST_F(DiscoveryControllerTest, RequestsDuringARestartAreServedByExactlyOneMore) {
    // The coroutine runs at the call up to its first suspension, so isRestarting() holds before
    // the event loop has turned.
    auto first = controller.requestDiscoveryRestart();
    ASSERT_TRUE(controller.isRestarting());
    auto second = controller.requestDiscoveryRestart();
    auto third = controller.requestDiscoveryRestart();
    auto fourth = controller.requestDiscoveryRestart();
    test::runTask(std::move(first), 5s);
    test::runTask(std::move(second), 5s);
    test::runTask(std::move(third), 5s);
    test::runTask(std::move(fourth), 5s);
    // Four requests cost two runs: the one in progress and a single later run shared by the other
    // three. One run would mean the late requests were dropped, four that they were not merged.
    EXPECT_EQ(backend.broadcasts, 2);
    EXPECT_EQ(backend.discoveries, 2);
    EXPECT_EQ(refreshes, 2) << "the stack's own address records follow each restart";
    EXPECT_FALSE(controller.isRestarting());
    EXPECT_TRUE(mdns.isAdvertising());
    ASSERT_FALSE(backend.descriptions.empty());
    EXPECT_EQ(backend.descriptions.back().port, 41285);
    EXPECT_EQ(backend.descriptions.back().name, QStringLiteral("Desk"));

    test::runTask(controller.requestDiscoveryRestart(), 5s);
    EXPECT_EQ(backend.broadcasts, 3);
    // Three broadcasts were made and the third is still up, so only the first two have been
    // stopped.
    EXPECT_EQ(env.linesStartingWith(QStringLiteral("[mDNS] Stopped advertising \"Desk\"")).size(), 2);
}

TEST_F(DiscoveryControllerTest, StoppedServerRestartNeitherAdvertisesNorScans) {
    // An empty port is how the environment says that the server is stopped.
    env.serverPort.reset();
    test::runTask(controller.requestDiscoveryRestart(), 5s);
    EXPECT_EQ(backend.broadcasts, 0);
    test::runTask(controller.runQuickScan(), 5s);
    test::runTask(controller.smartScan(), 5s);
    EXPECT_TRUE(prober.infoProbes.isEmpty());
    EXPECT_FALSE(registry.state().scanningNow);
}

TEST_F(DiscoveryControllerTest, SmartScanProbesFavouritesAndResetsScanningAfterAnError) {
    FavoriteDevice favorite;
    favorite.fingerprint = QStringLiteral("ab").repeated(20);
    favorite.ip = QStringLiteral("10.7.0.9");
    favorite.port = 41285;
    env.favoriteList = {favorite};
    prober.peers[favorite.ip] = test::peerDevice(favorite.ip, favorite.fingerprint);
    // The failing sweep comes after the favourites, so the test can show both that the favourite
    // is kept and that the scanning flag is cleared on the error path.
    legacy = {QStringLiteral("999.0.0.1")}; // cannot be swept: the scan fails after the favourites
    bool sawScanning = false;
    // The flag is up only while the scan runs and is down again once runTask returns, so it is
    // sampled at each change and latched.
    QObject::connect(&registry, &StateHolder::changed,
                     [&] { sawScanning = sawScanning || registry.state().scanningNow; });

    test::runTask(controller.smartScan(), 5s);
    EXPECT_TRUE(sawScanning);
    EXPECT_FALSE(registry.state().scanningNow);
    EXPECT_EQ(registry.state().devices.count(favorite.ip), 1u);
    EXPECT_EQ(env.linesStartingWith(QStringLiteral("[Scan] Smart scan failed: ")).size(), 1);
    EXPECT_EQ(backend.discoveries, 1) << "the smart scan browses";
}

// Fault: a smart scan resumed after its answer wait into a controller the app had already
// destroyed (a crash at exit); it now ends without touching it.
TEST_F(DiscoveryControllerTest, ASmartScanOutlivedByItsControllerEndsQuietly) {
    FavoriteDevice favorite;
    favorite.fingerprint = QStringLiteral("cd").repeated(20);
    favorite.ip = QStringLiteral("10.7.0.10");
    favorite.port = 41285;
    env.favoriteList = {favorite};
    prober.peers[favorite.ip] = test::peerDevice(favorite.ip, favorite.fingerprint);
    // This controller is separate from the fixture's but shares its services, so destroying it
    // leaves the registry and prober alive for the checks. Its 200 ms answer wait leaves room to
    // destroy it in the middle.
    auto doomed = std::make_unique<DiscoveryController>(
        env, registry, checker, multicast, mdns, [] { return QStringList{}; },
        DiscoveryControllerOptions{true, 200ms});
    auto scan = doomed->smartScan(true, false);
    test::runLoopFor(50ms); // inside the answer wait
    doomed.reset();
    // Together with the 50 ms before, this passes the 200 ms wait, so a scan that went on would
    // have had time to probe the favourite.
    test::runLoopFor(400ms);
    EXPECT_TRUE(prober.infoProbes.isEmpty()) << "the scan went on after its controller was gone";
}

TEST_F(DiscoveryControllerTest, SmartScanSweepsOneSubnetPerNetworkUnlessARangeWasSwept) {
    legacy = {QStringLiteral("10.7.1.20"), QStringLiteral("10.7.1.30"), QStringLiteral("10.7.2.5")};
    env.settings.mdnsScan = false;
    test::runTask(controller.smartScan(), 20s);
    EXPECT_EQ(prober.infoProbes.size(), 253 * 2);

    prober.infoProbes.clear();
    env.settings.scanIpRange = QStringLiteral("10.7.3.1-4");
    test::runTask(controller.smartScanWithForce(), 20s);
    EXPECT_EQ(prober.infoProbes.size(), 4);

    prober.infoProbes.clear();
    test::runTask(controller.smartScan(true), 20s);
    // The configured range is still swept by a light scan, hence 4 and not 0.
    EXPECT_EQ(prober.infoProbes.size(), 4) << "a light scan sweeps no subnet";
}

} // namespace

// Pins: a restart whose controller went while it waited went on restarting through it.
TEST_F(DiscoveryControllerTest, ARestartOutlivedByItsControllerEndsQuietly) {
    auto own = std::make_unique<DiscoveryController>(
        env, registry, checker, multicast, mdns, [this] { return legacy; },
        DiscoveryControllerOptions{true, 10ms});
    auto waiting = own->requestDiscoveryRestart();
    ASSERT_TRUE(own->isRestarting());
    // Read after the restart has begun, so whatever it created before its first wait is already
    // included and only work done after the reset could change the counts.
    const int broadcasts = backend.broadcasts;
    const int discoveries = backend.discoveries;
    own.reset();
    // The orphaned task must still complete: one that hung would run into the 5 s limit.
    test::runTask(std::move(waiting), 5s);
    test::runLoopFor(50ms);
    EXPECT_EQ(backend.broadcasts, broadcasts);
    EXPECT_EQ(backend.discoveries, discoveries) << "browsing went on for the controller that went";
}
