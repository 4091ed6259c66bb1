// Two installations on one link (two network namespaces joined by a veth pair): B runs a
// real HTTPS server, A's registry must list B by each discovery path alone.
#include "network/presence/discovery_controller.h"
#include "network/presence/mdns_presence_service.h"
#include "network/presence/multicast_service.h"
#include "network/presence/nearby_devices_notifier.h"
#include "network/presence/presence_checker.h"

#include "http_peer_prober.h"
#include "network/mdns/avahi_mdns_backend.h"
#include "network/mdns/mdns_txt.h"
#include "presence_fakes.h"
#include "server_fixture.h"

#include "async_test.h"
#include "netns.h"
#include "test_certificate.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace tavrimex;

namespace {

// An upper bound, not a fixed wait: the loops that use it end as soon as their condition holds.
constexpr auto kFindLimit = 20s;

// Holds two whole presence stacks in one process and one thread. On Linux a socket belongs to the
// network namespace its thread was in when it was opened, so the side a socket is on depends on
// where the code ran, not on which object owns it. A probes over real TLS; B has a fake prober
// because it only needs to be found.
class DiscoveryNetnsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TAVRIMEX_SKIP_WITHOUT_NETNS();
        QString error;
        m_link = test::NetnsPair::create(&error);
        ASSERT_TRUE(m_link) << error.toStdString();
        // Key generation takes a while; do it before anything is timed.
        const auto& a = test::testCertificate(QStringLiteral("presence-a"));
        // Both sides get this same port, since A hears B's announcements only on the port B sends
        // them to.
        const quint16 multicastPort = test::ServerHarness::freePort();

        // The thread stays in A for the whole test: sockets A opens later (probes, hellos,
        // its listener) belong to A. B's sockets are opened in short excursions.
        m_inA = std::make_unique<test::ScopedNetns>(m_link->nameA());
        ASSERT_TRUE(m_inA->ok());
        {
            // Covers only this block. The server opens its listening socket here, and A's backend
            // below is created after the thread has gone back to A.
            test::ScopedNetns inB(m_link->nameB());
            ASSERT_TRUE(inB.ok());
            auto options = test::ServerHarness::defaultOptions();
            // The server must answer on B's link address, which a loopback binding would not do.
            options.bindAddress = QHostAddress::AnyIPv4;
            m_server = std::make_unique<test::ServerHarness>(options);
            m_mdnsB = std::make_unique<AvahiMdnsBackend>(QStringLiteral("tavrimex-b-%1").arg(m_server->port));
        }
        m_mdnsA = std::make_unique<AvahiMdnsBackend>(QStringLiteral("tavrimex-a-%1").arg(m_server->port));

        // B presents itself with the fingerprint of the certificate its server really uses, which
        // the tests later compare with the device A lists.
        envB.fingerprint = m_server->serverIdentity().fingerprint;
        envB.serverPort = m_server->port;
        envB.settings.deviceName = QStringLiteral("Desk");
        envB.settings.multicastPort = multicastPort;
        envA.fingerprint = a.fingerprint;
        envA.serverPort = 41285; // A's own server is not needed; it counts as running
        envA.settings.multicastPort = multicastPort;

        RegisterDto self;
        self.alias = QStringLiteral("Laptop");
        self.fingerprint = a.fingerprint;
        self.port = 41285;
        self.version = kProtocolVersion;
        // A introduces itself with the fingerprint of the same certificate its TLS client
        // presents, so its hello and its connection agree.
        proberA = std::make_unique<test::HttpPeerProber>(PeerClientIdentity{a.key, a.certificate}, self);
        proberB = std::make_unique<test::FakePeerProber>();

        NearbyDevicesOptions quiet;
        quiet.startRefreshTimer = false;
        registryA = std::make_unique<NearbyDevicesNotifier>(envA);
        registryB = std::make_unique<NearbyDevicesNotifier>(envB);
        checkerA = std::make_unique<PresenceChecker>(*registryA, envA, *proberA, quiet);
        checkerB = std::make_unique<PresenceChecker>(*registryB, envB, *proberB, quiet);
        multicastA = std::make_unique<MulticastService>(envA, *registryA, *checkerA);
        multicastB = std::make_unique<MulticastService>(envB, *registryB, *checkerB);
        const QString addressA = m_link->addressA();
        const QString addressB = m_link->addressB();
        // The address is captured by value because the local variable is gone when SetUp returns,
        // while the service may ask for it much later.
        mdnsA = std::make_unique<MdnsPresenceService>(envA, *registryA, *checkerA, *m_mdnsA,
                                                      [addressA] { return QStringList{addressA}; });
        mdnsB = std::make_unique<MdnsPresenceService>(envB, *registryB, *checkerB, *m_mdnsB,
                                                      [addressB] { return QStringList{addressB}; });
    }

    // Takes things down in reverse order of dependence: services, then checkers, registries and
    // backends. It runs even when SetUp was skipped or failed early, so members may still be null;
    // reset() accepts that, and the check on m_server also keeps m_link from being dereferenced
    // when it is null.
    void TearDown() override {
        mdnsA.reset();
        mdnsB.reset();
        multicastA.reset();
        multicastB.reset();
        checkerA.reset();
        checkerB.reset();
        registryA.reset();
        registryB.reset();
        m_mdnsA.reset();
        m_mdnsB.reset();
        if (m_server) {
            test::ScopedNetns inB(m_link->nameB());
            m_server.reset();
        }
        // Lets work queued by the resets run before the namespaces are removed.
        test::runLoopFor(10ms);
        // The thread leaves A before the link that owns the namespaces is destroyed.
        m_inA.reset();
        m_link.reset();
    }

    // Devices are keyed by IP address, so this looks for B's address on the link and not for its
    // fingerprint.
    bool aListsB() const { return registryA->state().devices.count(m_link->addressB()) == 1; }

    // Runs one of B's sends inside B, where its socket must be opened. The task is made
    // inside: a coroutine opens its socket before its first suspension.
    void inB(const std::function<QCoro::Task<>()>& send) {
        test::ScopedNetns scope(m_link->nameB());
        ASSERT_TRUE(scope.ok());
        test::runTask(send(), 10s);
    }

    std::unique_ptr<test::NetnsPair> m_link;
    std::unique_ptr<test::ScopedNetns> m_inA;
    std::unique_ptr<test::ServerHarness> m_server;
    std::unique_ptr<AvahiMdnsBackend> m_mdnsA;
    std::unique_ptr<AvahiMdnsBackend> m_mdnsB;
    test::FakePresenceEnvironment envA;
    test::FakePresenceEnvironment envB;
    std::unique_ptr<test::HttpPeerProber> proberA;
    std::unique_ptr<test::FakePeerProber> proberB;
    std::unique_ptr<NearbyDevicesNotifier> registryA;
    std::unique_ptr<NearbyDevicesNotifier> registryB;
    std::unique_ptr<PresenceChecker> checkerA;
    std::unique_ptr<PresenceChecker> checkerB;
    std::unique_ptr<MulticastService> multicastA;
    std::unique_ptr<MulticastService> multicastB;
    std::unique_ptr<MdnsPresenceService> mdnsA;
    std::unique_ptr<MdnsPresenceService> mdnsB;
};

TEST_F(DiscoveryNetnsTest, MdnsAloneListsThePeer) {
    test::runTask(mdnsB->advertise(m_server->port), 15s);
    ASSERT_TRUE(mdnsB->isAdvertising()) << envB.log.join(QLatin1Char('\n')).toStdString();
    test::runTask(mdnsA->browse(), 15s);
    ASSERT_TRUE(mdnsA->isBrowsing()) << envA.log.join(QLatin1Char('\n')).toStdString();

    ASSERT_TRUE(test::runLoopUntil([&] { return aListsB(); }, kFindLimit))
        << envA.log.join(QLatin1Char('\n')).toStdString();
    // A copy, because the registry's state can change while the loop runs below.
    const Device b = registryA->state().devices.at(m_link->addressB());
    EXPECT_EQ(b.fingerprint, m_server->serverIdentity().fingerprint);
    EXPECT_EQ(b.port, m_server->port);
    // The mDNS sighting is waited for separately, as it need not be recorded by the time the
    // device is listed.
    ASSERT_TRUE(test::runLoopUntil(
        [&] { return registryA->presenceRecord(b.fingerprint)->mdnsSeenAt.has_value(); }, 5s));
    EXPECT_GE(proberA->hellos, 1);
    // B was found by a hello, without any info probe. The count being 0 here is also what lets the
    // first probe after the withdrawal stand for the heartbeat.
    EXPECT_EQ(proberA->probes, 0);
    EXPECT_FALSE(
        envA.linesStartingWith(QStringLiteral("[mDNS] Verified Desk at ") + m_link->addressB()).isEmpty());

    // B withdraws its service: A re-checks B by a heartbeat (B still answers, so it stays).
    test::runTask(mdnsB->stopAdvertising(), 10s);
    ASSERT_TRUE(test::runLoopUntil([&] { return proberA->probes >= 1; }, kFindLimit))
        << envA.log.join(QLatin1Char('\n')).toStdString();
    // The probe counter rises before the request is sent, so reaching 1 does not mean B has
    // answered. Only when the heartbeat has ended does B still being listed show that it passed
    // the check.
    EXPECT_TRUE(test::runLoopUntil([&] { return !checkerA->isHeartbeatRunning(); }, 5s));
    EXPECT_TRUE(aListsB());
}

TEST_F(DiscoveryNetnsTest, MulticastAloneListsThePeerAndItsExitRemovesIt) {
    // The listener must be up first: a multicast datagram sent before A has joined the group is
    // lost, not queued.
    test::runTask(multicastA->restartMulticastListener(), 10s);
    ASSERT_TRUE(multicastA->isListening());
    // One pass: B's excursion must stay short, or A's hello would open its socket inside B.
    inB([&] { return multicastB->sendMulticastAnnouncement(false, true, false); });
    EXPECT_FALSE(envB.linesStartingWith(QStringLiteral("[UDP] Announcement to 224.0.0.192:")).isEmpty())
        << envB.log.join(QLatin1Char('\n')).toStdString();

    ASSERT_TRUE(test::runLoopUntil([&] { return aListsB(); }, kFindLimit))
        << (envA.log + envB.log).join(QLatin1Char('\n')).toStdString();
    // One announcement leads to one hello.
    EXPECT_EQ(proberA->hellos, 1);
    EXPECT_TRUE(registryA->presenceRecord(m_server->serverIdentity().fingerprint)->udpSeenAt.has_value());

    // The exit announcement goes out also while B's server is stopped.
    envB.serverPort.reset();
    inB([&] { return multicastB->sendMulticastAnnouncement(true, false, false); });
    ASSERT_TRUE(test::runLoopUntil([&] { return !aListsB(); }, 10s))
        << envA.log.join(QLatin1Char('\n')).toStdString();
    // Comparing the whole list also checks that the exit was logged exactly once and with B's
    // address.
    EXPECT_EQ(envA.linesStartingWith(QStringLiteral("[UDP] Exit announcement from ")),
              QStringList{QStringLiteral("[UDP] Exit announcement from ") + m_link->addressB()});
}

TEST_F(DiscoveryNetnsTest, AFailedHelloAfterAnAnnouncementIsTriedOnceMoreLater) {
    MulticastServiceOptions soon;
    soon.retryDelay = 300ms;
    // Replaces the service from SetUp, whose listener was never started, with one that retries
    // after 300 ms so the test need not wait for the default delay.
    multicastA = std::make_unique<MulticastService>(envA, *registryA, *checkerA, soon);
    test::runTask(multicastA->restartMulticastListener(), 10s);
    ASSERT_TRUE(multicastA->isListening());
    // Covers hellos 1 and 2, the first announcement's try and its retry, and hello 3, the second
    // announcement's try. Hello 4 is the first to reach B.
    proberA->failingHellos = 3;

    // The hello and its one retry fail: nothing more until B announces again.
    inB([&] { return multicastB->sendMulticastAnnouncement(false, true, false); });
    ASSERT_TRUE(test::runLoopUntil([&] { return proberA->hellos == 2; }, 5s));
    // Waits out another full retry delay plus twice the answer spread, long enough for an unwanted
    // third hello to show up.
    test::runLoopFor(soon.retryDelay + 2 * kAnnouncementAnswerSpread);
    EXPECT_EQ(proberA->hellos, 2);
    EXPECT_FALSE(aListsB());

    // The next announcement's hello fails too; its retry lists B.
    inB([&] { return multicastB->sendMulticastAnnouncement(false, true, false); });
    ASSERT_TRUE(test::runLoopUntil([&] { return aListsB(); }, 5s))
        << (envA.log + envB.log).join(QLatin1Char('\n')).toStdString();
    // Two hellos for each of the two announcements; the last one listed B.
    EXPECT_EQ(proberA->hellos, 4);
}

TEST_F(DiscoveryNetnsTest, RangeScanAloneListsThePeer) {
    // The range has to include B's address on the link, and the sweep is given the port B's server
    // listens on.
    const QString range = m_link->subnetPrefix() + QStringLiteral(".1-3");
    const bool swept = test::runTask(checkerA->scanCustomRange({}, m_server->port, range), kFindLimit);
    EXPECT_TRUE(swept);
    ASSERT_TRUE(aListsB()) << envA.log.join(QLatin1Char('\n')).toStdString();
    // A sweep asks with info probes, so no hello is sent.
    EXPECT_EQ(proberA->hellos, 0);
    // Three addresses were swept but only B may be reported as discovered.
    EXPECT_EQ(envA.linesStartingWith(QStringLiteral("[TCP] Discovered ")),
              QStringList{QStringLiteral("[TCP] Discovered Desk, ") + m_link->addressB()});
}

} // namespace
