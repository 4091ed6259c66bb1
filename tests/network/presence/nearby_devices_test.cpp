#include "network/presence/nearby_devices_notifier.h"

#include "async_test.h"
#include "presence_fakes.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace tavrimex;
using test::peerDevice;
using test::runTask;

namespace {

QString fp(int n) {
    return QStringLiteral("%1").arg(n, 40, 10, QLatin1Char('0'));
}

class NearbyDevicesTest : public ::testing::Test {
protected:
    NearbyDevicesTest() : registry(env, prober, options()) {}

    NearbyDevicesOptions options() {
        NearbyDevicesOptions o;
        o.clock = clock.clock();
        o.startRefreshTimer = false;
        o.recheckDelay = 20ms;
        return o;
    }

    // Lists a peer that answers probes.
    Device listPeer(const QString& ip, const QString& fingerprint) {
        const Device device = peerDevice(ip, fingerprint);
        prober.peers[ip] = device;
        registry.upsertDevice(device);
        return device;
    }

    void runCycle() { runTask(registry.runHeartbeatRound(), 5s); }

    test::ManualClock clock;
    test::FakePresenceEnvironment env;
    test::FakePeerProber prober;
    NearbyDevicesNotifier registry;
};

TEST_F(NearbyDevicesTest, UpsertListsOnceMovesAndReplaces) {
    int changes = 0;
    registry.addListener([&] { ++changes; });
    const Device a = peerDevice(QStringLiteral("10.0.0.5"), fp(1), QStringLiteral("Office"));
    registry.upsertDevice(a);
    EXPECT_EQ(env.log, QStringList{QStringLiteral("[TCP] Discovered Office, 10.0.0.5")});
    EXPECT_EQ(changes, 1);

    // The same answer again changes nothing visible but counts as contact.
    const NearbyDevicesState before = registry.state();
    clock.advance(1s);
    registry.upsertDevice(a);
    EXPECT_EQ(env.log.size(), 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(registry.state(), before);
    EXPECT_EQ(registry.presenceRecord(fp(1))->failedHeartbeats, 0);
    EXPECT_EQ(*registry.presenceRecord(fp(1))->lastContact, clock.now);

    // Moved: the old address goes with its contact time, the favourites learn the new one.
    Device moved = a;
    moved.ip = QStringLiteral("10.0.0.9");
    registry.upsertDevice(moved);
    EXPECT_EQ(env.log.last(), QStringLiteral("[TCP] Updated Office, 10.0.0.5 => 10.0.0.9"));
    EXPECT_EQ(registry.state().devices.size(), 1u);
    EXPECT_EQ(registry.state().devices.count(QStringLiteral("10.0.0.9")), 1u);
    EXPECT_EQ(env.updates.back().ip, QStringLiteral("10.0.0.9"));

    // Another peer at that address takes its place; the old record stays until pruned.
    registry.upsertDevice(peerDevice(QStringLiteral("10.0.0.9"), fp(2), QStringLiteral("Laptop")));
    EXPECT_EQ(env.log.last(), QStringLiteral("[TCP] Discovered Laptop, 10.0.0.9"));
    EXPECT_TRUE(registry.presenceRecord(fp(1)).has_value());
    EXPECT_EQ(registry.findDeviceByFingerprint(fp(2).toUpper())->alias, QStringLiteral("Laptop"));
}

TEST_F(NearbyDevicesTest, ExitAnnouncementMatchesFingerprintWithoutCase) {
    const QString upper = QStringLiteral("ABCDEF0000000000000000000000000000000001");
    listPeer(QStringLiteral("10.0.0.5"), upper);
    EXPECT_FALSE(registry.removeByExitAnnouncement(QStringLiteral("10.0.0.6"), upper));
    EXPECT_FALSE(registry.removeByExitAnnouncement(QStringLiteral("10.0.0.5"), fp(9)));
    EXPECT_EQ(env.log.last(),
              QStringLiteral("[UDP] Ignored exit announcement from 10.0.0.5 with mismatched fingerprint"));
    EXPECT_TRUE(registry.removeByExitAnnouncement(QStringLiteral("10.0.0.5"), upper.toLower()));
    EXPECT_TRUE(registry.state().devices.empty());
    EXPECT_FALSE(registry.presenceRecord(upper).has_value());
}

TEST_F(NearbyDevicesTest, SightingWindowAndExpectedOfflineDeadline) {
    PresenceRecord record;
    const auto now = clock.now;
    record.udpSeenAt = now - 300s;
    EXPECT_TRUE(seenRecently(record, now));
    record.udpSeenAt = now - 301s;
    EXPECT_FALSE(seenRecently(record, now));
    record.mdnsSeenAt = now - 10s;
    EXPECT_EQ(latestSighting(record), now - 10s);

    record.expectedOfflineUntil = now;
    record.expectedAction = PowerAction::sleep;
    EXPECT_EQ(expectedOfflineAction(record, now), PowerAction::sleep);
    EXPECT_EQ(expectedOfflineAction(record, now + 1us), std::nullopt);
    EXPECT_FALSE(record.expectedOfflineUntil.has_value());

    registry.markSeen(QString(), PresenceSource::udp);
    EXPECT_FALSE(registry.presenceRecord(QString()).has_value());
    registry.markSeen(fp(3), PresenceSource::mdns);
    EXPECT_TRUE(registry.presenceRecord(fp(3))->mdnsSeenAt.has_value());
    EXPECT_TRUE(registry.state().devices.empty());
}

// Probe intervals: 180 s for a peer sighted within 300 s, 30 s otherwise.
TEST_F(NearbyDevicesTest, HeartbeatDueTable) {
    struct Case {
        std::chrono::seconds sinceHeartbeat;
        std::optional<std::chrono::seconds> sinceSighting;
        bool due;
    };
    const Case cases[] = {
        {179s, 299s, false}, {180s, 299s, true},        {29s, 301s, false},
        {30s, 301s, true},   {30s, std::nullopt, true}, {29s, std::nullopt, false},
    };
    for (const auto& c : cases) {
        NearbyDevicesNotifier r(env, prober, options());
        const Device d = peerDevice(QStringLiteral("10.0.0.5"), fp(1));
        r.upsertDevice(d); // contact and heartbeat now
        const auto start = clock.now;
        if (c.sinceSighting) {
            // The sighting lies sinceSighting before the check time.
            clock.now = start + c.sinceHeartbeat - *c.sinceSighting;
            r.markSeen(fp(1), PresenceSource::udp);
        }
        clock.now = start + c.sinceHeartbeat;
        EXPECT_EQ(r.needsHeartbeat(d, clock.now), c.due)
            << "heartbeat " << c.sinceHeartbeat.count() << " s ago, sighting "
            << (c.sinceSighting ? c.sinceSighting->count() : -1);
        clock.now = start;
    }
}

TEST_F(NearbyDevicesTest, CycleProbesAtMostEightInMapOrderAndRecheckFirst) {
    // Addresses listed out of lexical order: the map order is the order of first listing.
    for (int i = 20; i >= 11; --i) {
        listPeer(QStringLiteral("10.0.0.%1").arg(i), fp(i));
    }
    clock.advance(31s);
    runCycle();
    QStringList expected;
    for (int i = 20; i >= 13; --i) {
        expected << QStringLiteral("10.0.0.%1").arg(i);
    }
    EXPECT_EQ(prober.infoProbes, expected);
    EXPECT_LE(prober.maxInFlight, 8);

    // The other two are due at the next tick.
    prober.infoProbes.clear();
    runCycle();
    EXPECT_EQ(prober.infoProbes, (QStringList{QStringLiteral("10.0.0.12"), QStringLiteral("10.0.0.11")}));

    // Three peers in the re-check set come first, then five due ones not among them.
    prober.infoProbes.clear();
    clock.advance(31s);
    for (int i : {11, 15, 18}) {
        registry.expectOffline(peerDevice(QStringLiteral("10.0.0.%1").arg(i), fp(i)), PowerAction::sleep);
    }
    runCycle();
    EXPECT_EQ(prober.infoProbes, (QStringList{QStringLiteral("10.0.0.18"), QStringLiteral("10.0.0.15"),
                                              QStringLiteral("10.0.0.11"), QStringLiteral("10.0.0.20"),
                                              QStringLiteral("10.0.0.19"), QStringLiteral("10.0.0.17"),
                                              QStringLiteral("10.0.0.16"), QStringLiteral("10.0.0.14")}));
}

TEST_F(NearbyDevicesTest, MissesRemoveUnseenAtOnceAndSeenAtTheSecond) {
    const Device silent = listPeer(QStringLiteral("10.0.0.5"), fp(1));
    const Device announced = listPeer(QStringLiteral("10.0.0.6"), fp(2));
    registry.markSeen(fp(2), PresenceSource::udp);
    prober.peers.clear();
    clock.advance(100s); // the sighting is 100 s old; the silent peer is due after 30 s
    // The announced one is not due yet; mark it for a re-check so it is probed too.
    registry.markEndpointLost(fp(2), QString(), 0);
    runTask(registry.waitForHeartbeat(), 5s);

    EXPECT_EQ(registry.state().devices.count(silent.ip), 0u);
    EXPECT_EQ(env.linesStartingWith(QStringLiteral("[TCP] Removed ")),
              QStringList{QStringLiteral("[TCP] Removed Peer, 10.0.0.5 after 1 failed heartbeat checks")});
    ASSERT_EQ(registry.state().devices.count(announced.ip), 1u);
    EXPECT_EQ(registry.presenceRecord(fp(2))->failedHeartbeats, 1);

    runCycle();
    EXPECT_TRUE(registry.state().devices.empty());
    EXPECT_EQ(env.log.last(), QStringLiteral("[TCP] Removed Peer, 10.0.0.6 after 2 failed heartbeat checks"));
}

TEST_F(NearbyDevicesTest, SilentPeersArePrunedAfter600SecondsWithoutProbe) {
    listPeer(QStringLiteral("10.0.0.5"), fp(1));
    listPeer(QStringLiteral("10.0.0.6"), fp(2));
    clock.advance(1s);
    registry.upsertDevice(prober.peers[QStringLiteral("10.0.0.6")]);
    prober.peers.clear();
    clock.advance(600s); // 601 s since the first answer, exactly 600 s since the second
    const qsizetype logLines = env.log.size();
    registry.pruneStaleDevices();
    EXPECT_EQ(registry.state().devices.count(QStringLiteral("10.0.0.5")), 0u);
    EXPECT_FALSE(registry.presenceRecord(fp(1)).has_value());
    EXPECT_EQ(registry.state().devices.count(QStringLiteral("10.0.0.6")), 1u);
    EXPECT_EQ(env.log.size(), logLines);
    EXPECT_TRUE(prober.infoProbes.isEmpty());
}

TEST_F(NearbyDevicesTest, ExpectedOfflinePeerIsRecheckedAndRemovedAtItsFirstMiss) {
    const Device d = listPeer(QStringLiteral("10.0.0.5"), fp(1));
    registry.expectOffline(d, PowerAction::lock);
    EXPECT_FALSE(registry.isInRecheckSet(fp(1)));

    registry.expectOffline(d, PowerAction::restart);
    EXPECT_EQ(env.log.last(), QStringLiteral("[POWER] Expecting Peer, 10.0.0.5 to go offline after restart"));
    EXPECT_TRUE(registry.isInRecheckSet(fp(1)));
    EXPECT_TRUE(registry.isRecheckTimerArmed());

    // It still answers: it stays in the re-check set and the timer probes it again.
    ASSERT_TRUE(test::runLoopUntil([&] { return prober.infoProbes.size() >= 2; }, 5s));
    EXPECT_TRUE(registry.isInRecheckSet(fp(1)));

    prober.peers.clear();
    ASSERT_TRUE(test::runLoopUntil([&] { return registry.state().devices.empty(); }, 5s));
    EXPECT_EQ(
        env.linesStartingWith(QStringLiteral("[TCP] Removed ")),
        QStringList{QStringLiteral("[TCP] Removed Peer, 10.0.0.5 after expected restart heartbeat miss")});
    EXPECT_FALSE(registry.isRecheckTimerArmed());
}

TEST_F(NearbyDevicesTest, StoppedServerSendsNoProbeButTheRecheckTimerKeepsFiring) {
    const Device d = listPeer(QStringLiteral("10.0.0.5"), fp(1));
    env.serverPort.reset();
    registry.expectOffline(d, PowerAction::sleep);
    test::runLoopFor(150ms); // several 20 ms re-check periods
    EXPECT_TRUE(prober.infoProbes.isEmpty());
    EXPECT_TRUE(registry.isRecheckTimerArmed() || registry.isHeartbeatRunning());
}

TEST_F(NearbyDevicesTest, VerificationSharesOneHelloPerEndpointAndReusesForFiveSeconds) {
    const QString ip = QStringLiteral("10.0.0.5");
    prober.peers[ip] = peerDevice(ip, fp(1));
    prober.closeGate();
    auto first = registry.verifyEndpoint(ip, 41285, fp(1));
    auto second = registry.verifyEndpoint(ip, 41285, fp(1));
    prober.openGate();
    EXPECT_TRUE(runTask(std::move(first), 5s).has_value());
    EXPECT_TRUE(runTask(std::move(second), 5s).has_value());
    EXPECT_EQ(prober.hellos.size(), 1);

    clock.advance(3s);
    EXPECT_TRUE(runTask(registry.verifyEndpoint(ip, 41285, fp(1)), 5s).has_value());
    EXPECT_EQ(prober.hellos.size(), 1);
    // Another port at that address is another endpoint.
    runTask(registry.verifyEndpoint(ip, 41286, fp(1)), 5s);
    EXPECT_EQ(prober.hellos.size(), 2);
    // Forced: a fresh hello.
    runTask(registry.verifyEndpoint(ip, 41285, fp(1), true), 5s);
    EXPECT_EQ(prober.hellos.size(), 3);
    // A cached device with another fingerprint is not handed out.
    clock.advance(1s);
    EXPECT_FALSE(runTask(registry.verifyEndpoint(ip, 41285, fp(7)), 5s).has_value());
    EXPECT_TRUE(env.log.last().startsWith(
        QStringLiteral("[TCP] Ignored cached device fingerprint mismatch from 10.0.0.5")));
}

TEST_F(NearbyDevicesTest, QuickScanRemovesSilentPeersAndKeepsItsSpacing) {
    listPeer(QStringLiteral("10.0.0.5"), fp(1));
    listPeer(QStringLiteral("10.0.0.6"), fp(2));
    prober.peers.remove(QStringLiteral("10.0.0.6"));
    runTask(registry.quickScan(), 5s);
    EXPECT_EQ(registry.state().devices.size(), 1u);
    EXPECT_EQ(prober.infoProbes.size(), 2);

    clock.advance(10s);
    runTask(registry.quickScan(), 5s);
    EXPECT_EQ(prober.infoProbes.size(), 2);
    runTask(registry.quickScan(true), 5s);
    EXPECT_EQ(prober.infoProbes.size(), 3);
}

TEST_F(NearbyDevicesTest, QuickScanWaitsForTheRunningHeartbeatCycle) {
    listPeer(QStringLiteral("10.0.0.5"), fp(1));
    clock.advance(31s);
    prober.closeGate();
    registry.requestHeartbeatRound();
    ASSERT_TRUE(registry.isHeartbeatRunning());
    auto scan = registry.quickScan(true);
    EXPECT_EQ(prober.infoProbes.size(), 1);
    EXPECT_FALSE(registry.isQuickScanRunning());
    prober.openGate();
    runTask(std::move(scan), 5s);
    EXPECT_EQ(prober.infoProbes.size(), 2);
}

// Regression: a sweep that ended by an error left its interface in runningIps for good.
TEST_F(NearbyDevicesTest, FailedSweepLeavesRunningIps) {
    EXPECT_THROW(runTask(registry.scanInterfaceSubnet({}, QStringLiteral("999.1.1.1"), 41285, 4), 5s),
                 std::exception);
    EXPECT_TRUE(registry.state().runningIps.empty());
}

TEST_F(NearbyDevicesTest, SweepProbesTheSubnetWithItsWidthAndListsAnswers) {
    prober.peers[QStringLiteral("10.9.0.7")] = peerDevice(QStringLiteral("10.9.0.7"), fp(7));
    listPeer(QStringLiteral("10.9.0.3"), fp(3));
    prober.infoProbes.clear();
    std::set<QString> seenRunning;
    registry.addListener([&] {
        for (const auto& ip : registry.state().runningIps) {
            seenRunning.insert(ip);
        }
    });
    runTask(registry.scanInterfaceSubnet({QStringLiteral("10.9.0.4")}, QStringLiteral("10.9.0.1"), 41285, 16),
            10s);
    EXPECT_EQ(prober.infoProbes.size(), 254 - 3); // without itself, the favourite and the listed peer
    EXPECT_LE(prober.maxInFlight, 16);
    EXPECT_EQ(registry.state().devices.count(QStringLiteral("10.9.0.7")), 1u);
    EXPECT_EQ(seenRunning, std::set<QString>{QStringLiteral("10.9.0.1")});
    EXPECT_TRUE(registry.state().runningIps.empty());
}

TEST_F(NearbyDevicesTest, CustomRangeSkipsExcludedAddressesAndRefusesBadRanges) {
    listPeer(QStringLiteral("10.9.0.12"), fp(12));
    prober.infoProbes.clear();
    EXPECT_TRUE(runTask(
        registry.scanCustomRange({QStringLiteral("10.9.0.11")}, 41285, QStringLiteral("10.9.0.10 - 20")),
        5s));
    EXPECT_EQ(prober.infoProbes.size(), 9);
    for (const char* bad : {"10.9.0.10-5", "10.9.0.300-310", "10.0.0.0-10.2.0.0", "nonsense"}) {
        EXPECT_FALSE(runTask(registry.scanCustomRange({}, 41285, QString::fromLatin1(bad)), 5s)) << bad;
    }
    EXPECT_EQ(prober.infoProbes.size(), 9);
}

TEST_F(NearbyDevicesTest, ResetForgetsPeersButKeepsFlags) {
    const Device d = listPeer(QStringLiteral("10.0.0.5"), fp(1));
    registry.expectOffline(d, PowerAction::shutdown);
    registry.setScanningNow(true);
    registry.resetNearbyDevices();
    EXPECT_TRUE(registry.state().devices.empty());
    EXPECT_TRUE(registry.state().scanningNow);
    EXPECT_FALSE(registry.isRecheckTimerArmed());
    EXPECT_FALSE(registry.presenceRecord(fp(1)).has_value());
}

} // namespace

// Fault: a listed peer's fingerprint reached the network log raw, so it could forge a line.
// Every line the registry writes about a peer whose texts all carry line breaks.
TEST_F(NearbyDevicesTest, APeersTextsNeverBreakALogLine) {
    const QString forged = QStringLiteral("\n[TCP] Discovered Forged, 10.0.0.66\r");
    Device device = peerDevice(QStringLiteral("10.0.0.5"), fp(1) + forged, QStringLiteral("Office") + forged);
    device.deviceModel = QStringLiteral("Model") + forged;
    device.macAddresses = QStringList{QStringLiteral("aa:bb:cc:dd:ee:ff") + forged};
    registry.upsertDevice(device); // discovered
    device.ip = QStringLiteral("10.0.0.9");
    prober.peers[device.ip] = device;
    registry.upsertDevice(device); // moved
    // Verified once, then a cached answer with another fingerprint is refused and logged.
    runTask(registry.verifyEndpoint(device.ip, 41285, std::nullopt), 5s);
    clock.advance(1s);
    EXPECT_FALSE(runTask(registry.verifyEndpoint(device.ip, 41285, fp(7)), 5s).has_value());
    registry.expectOffline(device, PowerAction::sleep);
    prober.peers.clear();
    ASSERT_TRUE(test::runLoopUntil([&] { return registry.state().devices.empty(); }, 5s));
    EXPECT_GE(env.log.size(), 5) << env.log.join(QLatin1Char('|')).toStdString();
    for (const QString& line : env.log) {
        EXPECT_FALSE(line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')))
            << line.toStdString();
    }
}
