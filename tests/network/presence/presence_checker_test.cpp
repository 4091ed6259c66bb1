// The presence checker: heartbeat cycles, re-checks, verification by hello, quick scans
// and sweeps, against a fake prober on a manual clock.
#include "presence_fixture.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace tavrimex;
using test::fp;
using test::peerDevice;
using test::runTask;

namespace {

class PresenceCheckerTest : public test::PresenceFixture {};

TEST_F(PresenceCheckerTest, CycleProbesAtMostEightInMapOrderAndRecheckFirst) {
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
        checker.expectOffline(peerDevice(QStringLiteral("10.0.0.%1").arg(i), fp(i)), PowerAction::sleep);
    }
    runCycle();
    EXPECT_EQ(prober.infoProbes, (QStringList{QStringLiteral("10.0.0.18"), QStringLiteral("10.0.0.15"),
                                              QStringLiteral("10.0.0.11"), QStringLiteral("10.0.0.20"),
                                              QStringLiteral("10.0.0.19"), QStringLiteral("10.0.0.17"),
                                              QStringLiteral("10.0.0.16"), QStringLiteral("10.0.0.14")}));
}

// Regression: the cycle took the due peers in the order they were first listed, so with more
// due peers than two cycles take the first ones had every slot and the later ones, although
// they answered, went unprobed until they were pruned. Forty silent peers on the 15 s tick for
// half an hour: each is probed within the prune time, and all stay listed.
TEST_F(PresenceCheckerTest, FortyDuePeersAreEachProbedWithinThePruneTime) {
    constexpr int kPeers = 40;
    std::map<QString, std::chrono::steady_clock::time_point> lastProbe;
    for (int i = 1; i <= kPeers; ++i) {
        const QString ip = QStringLiteral("10.0.1.%1").arg(i);
        listPeer(ip, fp(i));
        lastProbe[ip] = clock.now;
    }
    std::chrono::steady_clock::duration longestWait{};
    for (int tick = 0; tick < 120; ++tick) {
        clock.advance(15s);
        prober.infoProbes.clear();
        runCycle();
        ASSERT_LE(prober.infoProbes.size(), 8);
        for (const QString& ip : prober.infoProbes) {
            longestWait = std::max(longestWait, clock.now - lastProbe[ip]);
            lastProbe[ip] = clock.now;
        }
    }
    for (const auto& [ip, probed] : lastProbe) {
        longestWait = std::max(longestWait, clock.now - probed);
    }
    EXPECT_EQ(registry.state().devices.size(), std::size_t(kPeers));
    EXPECT_LE(longestWait, presence::kSilenceLimit)
        << std::chrono::duration_cast<std::chrono::seconds>(longestWait).count() << " s without a probe";
}

TEST_F(PresenceCheckerTest, MissesRemoveUnseenAtOnceAndSeenAtTheSecond) {
    const Device silent = listPeer(QStringLiteral("10.0.0.5"), fp(1));
    const Device announced = listPeer(QStringLiteral("10.0.0.6"), fp(2));
    registry.markSeen(fp(2), PresenceSource::udp);
    prober.peers.clear();
    clock.advance(100s); // the sighting is 100 s old; the silent peer is due after 30 s
    // The announced one is not due yet; mark it for a re-check so it is probed too.
    checker.markEndpointLost(fp(2), QString(), 0);
    runTask(checker.waitForHeartbeat(), 5s);

    EXPECT_EQ(registry.state().devices.count(silent.ip), 0u);
    EXPECT_EQ(env.linesStartingWith(QStringLiteral("[TCP] Removed ")),
              QStringList{QStringLiteral("[TCP] Removed Peer, 10.0.0.5 after 1 failed heartbeat checks")});
    ASSERT_EQ(registry.state().devices.count(announced.ip), 1u);
    EXPECT_EQ(registry.presenceRecord(fp(2))->failedHeartbeats, 1);

    runCycle();
    EXPECT_TRUE(registry.state().devices.empty());
    EXPECT_EQ(env.log.last(), QStringLiteral("[TCP] Removed Peer, 10.0.0.6 after 2 failed heartbeat checks"));
}

TEST_F(PresenceCheckerTest, ExpectedOfflinePeerIsRecheckedAndRemovedAtItsFirstMiss) {
    const Device d = listPeer(QStringLiteral("10.0.0.5"), fp(1));
    checker.expectOffline(d, PowerAction::lock);
    EXPECT_FALSE(registry.isInRecheckSet(fp(1)));

    checker.expectOffline(d, PowerAction::restart);
    EXPECT_EQ(env.log.last(), QStringLiteral("[POWER] Expecting Peer, 10.0.0.5 to go offline after restart"));
    EXPECT_TRUE(registry.isInRecheckSet(fp(1)));
    EXPECT_TRUE(checker.isRecheckTimerArmed());

    // It still answers: it stays in the re-check set and the timer probes it again.
    ASSERT_TRUE(test::runLoopUntil([&] { return prober.infoProbes.size() >= 2; }, 5s));
    EXPECT_TRUE(registry.isInRecheckSet(fp(1)));

    prober.peers.clear();
    ASSERT_TRUE(test::runLoopUntil([&] { return registry.state().devices.empty(); }, 5s));
    EXPECT_EQ(
        env.linesStartingWith(QStringLiteral("[TCP] Removed ")),
        QStringList{QStringLiteral("[TCP] Removed Peer, 10.0.0.5 after expected restart heartbeat miss")});
    EXPECT_FALSE(checker.isRecheckTimerArmed());
}

TEST_F(PresenceCheckerTest, StoppedServerSendsNoProbeButTheRecheckTimerKeepsFiring) {
    const Device d = listPeer(QStringLiteral("10.0.0.5"), fp(1));
    env.serverPort.reset();
    checker.expectOffline(d, PowerAction::sleep);
    test::runLoopFor(150ms); // several 20 ms re-check periods
    EXPECT_TRUE(prober.infoProbes.isEmpty());
    EXPECT_TRUE(checker.isRecheckTimerArmed() || checker.isHeartbeatRunning());
}

TEST_F(PresenceCheckerTest, VerificationSharesOneHelloPerEndpointAndReusesForFiveSeconds) {
    const QString ip = QStringLiteral("10.0.0.5");
    prober.peers[ip] = peerDevice(ip, fp(1));
    prober.closeGate();
    auto first = checker.verifyEndpoint(ip, 41285, fp(1));
    auto second = checker.verifyEndpoint(ip, 41285, fp(1));
    prober.openGate();
    EXPECT_TRUE(runTask(std::move(first), 5s).has_value());
    EXPECT_TRUE(runTask(std::move(second), 5s).has_value());
    EXPECT_EQ(prober.hellos.size(), 1);

    clock.advance(3s);
    EXPECT_TRUE(runTask(checker.verifyEndpoint(ip, 41285, fp(1)), 5s).has_value());
    EXPECT_EQ(prober.hellos.size(), 1);
    // Another port at that address is another endpoint.
    runTask(checker.verifyEndpoint(ip, 41286, fp(1)), 5s);
    EXPECT_EQ(prober.hellos.size(), 2);
    // Forced: a fresh hello.
    runTask(checker.verifyEndpoint(ip, 41285, fp(1), true), 5s);
    EXPECT_EQ(prober.hellos.size(), 3);
    // A cached device with another fingerprint is not handed out.
    clock.advance(1s);
    EXPECT_FALSE(runTask(checker.verifyEndpoint(ip, 41285, fp(7)), 5s).has_value());
    EXPECT_TRUE(env.log.last().startsWith(
        QStringLiteral("[TCP] Ignored cached device fingerprint mismatch from 10.0.0.5")));
}

TEST_F(PresenceCheckerTest, QuickScanRemovesSilentPeersAndKeepsItsSpacing) {
    listPeer(QStringLiteral("10.0.0.5"), fp(1));
    listPeer(QStringLiteral("10.0.0.6"), fp(2));
    prober.peers.remove(QStringLiteral("10.0.0.6"));
    runTask(checker.quickScan(), 5s);
    EXPECT_EQ(registry.state().devices.size(), 1u);
    EXPECT_EQ(prober.infoProbes.size(), 2);

    clock.advance(10s);
    runTask(checker.quickScan(), 5s);
    EXPECT_EQ(prober.infoProbes.size(), 2);
    runTask(checker.quickScan(true), 5s);
    EXPECT_EQ(prober.infoProbes.size(), 3);
}

TEST_F(PresenceCheckerTest, QuickScanWaitsForTheRunningHeartbeatCycle) {
    listPeer(QStringLiteral("10.0.0.5"), fp(1));
    clock.advance(31s);
    prober.closeGate();
    checker.requestHeartbeatRound();
    ASSERT_TRUE(checker.isHeartbeatRunning());
    auto scan = checker.quickScan(true);
    EXPECT_EQ(prober.infoProbes.size(), 1);
    EXPECT_FALSE(checker.isQuickScanRunning());
    prober.openGate();
    runTask(std::move(scan), 5s);
    EXPECT_EQ(prober.infoProbes.size(), 2);
}

// Regression: a sweep that ended by an error left its interface in runningIps for good.
TEST_F(PresenceCheckerTest, FailedSweepLeavesRunningIps) {
    EXPECT_THROW(runTask(checker.scanInterfaceSubnet({}, QStringLiteral("999.1.1.1"), 41285, 4), 5s),
                 std::exception);
    EXPECT_TRUE(registry.state().runningIps.empty());
}

TEST_F(PresenceCheckerTest, SweepProbesTheSubnetWithItsWidthAndListsAnswers) {
    prober.peers[QStringLiteral("10.9.0.7")] = peerDevice(QStringLiteral("10.9.0.7"), fp(7));
    listPeer(QStringLiteral("10.9.0.3"), fp(3));
    prober.infoProbes.clear();
    std::set<QString> seenRunning;
    QObject::connect(&registry, &StateHolder::changed, [&] {
        for (const auto& ip : registry.state().runningIps) {
            seenRunning.insert(ip);
        }
    });
    runTask(checker.scanInterfaceSubnet({QStringLiteral("10.9.0.4")}, QStringLiteral("10.9.0.1"), 41285, 16),
            10s);
    EXPECT_EQ(prober.infoProbes.size(), 254 - 3); // without itself, the favourite and the listed peer
    EXPECT_LE(prober.maxInFlight, 16);
    EXPECT_EQ(registry.state().devices.count(QStringLiteral("10.9.0.7")), 1u);
    EXPECT_EQ(seenRunning, std::set<QString>{QStringLiteral("10.9.0.1")});
    EXPECT_TRUE(registry.state().runningIps.empty());
}

TEST_F(PresenceCheckerTest, CustomRangeSkipsExcludedAddressesAndRefusesBadRanges) {
    listPeer(QStringLiteral("10.9.0.12"), fp(12));
    prober.infoProbes.clear();
    EXPECT_TRUE(runTask(
        checker.scanCustomRange({QStringLiteral("10.9.0.11")}, 41285, QStringLiteral("10.9.0.10 - 20")), 5s));
    EXPECT_EQ(prober.infoProbes.size(), 9);
    for (const char* bad : {"10.9.0.10-5", "10.9.0.300-310", "10.0.0.0-10.2.0.0", "nonsense"}) {
        EXPECT_FALSE(runTask(checker.scanCustomRange({}, 41285, QString::fromLatin1(bad)), 5s)) << bad;
    }
    EXPECT_EQ(prober.infoProbes.size(), 9);
}

TEST_F(PresenceCheckerTest, ResetForgetsPeersButKeepsFlags) {
    const Device d = listPeer(QStringLiteral("10.0.0.5"), fp(1));
    checker.expectOffline(d, PowerAction::shutdown);
    registry.setScanningNow(true);
    registry.resetNearbyDevices();
    EXPECT_TRUE(registry.state().devices.empty());
    EXPECT_TRUE(registry.state().scanningNow);
    EXPECT_FALSE(checker.isRecheckTimerArmed());
    EXPECT_FALSE(registry.presenceRecord(fp(1)).has_value());
}

// Fault: a listed peer's fingerprint reached the network log raw, so it could forge a line.
// Every line the registry writes about a peer whose texts all carry line breaks.
TEST_F(PresenceCheckerTest, APeersTextsNeverBreakALogLine) {
    const QString forged = QStringLiteral("\n[TCP] Discovered Forged, 10.0.0.66\r");
    Device device = peerDevice(QStringLiteral("10.0.0.5"), fp(1) + forged, QStringLiteral("Office") + forged);
    device.deviceModel = QStringLiteral("Model") + forged;
    device.macAddresses = QStringList{QStringLiteral("aa:bb:cc:dd:ee:ff") + forged};
    registry.upsertDevice(device); // discovered
    device.ip = QStringLiteral("10.0.0.9");
    prober.peers[device.ip] = device;
    registry.upsertDevice(device); // moved
    // Verified once, then a cached answer with another fingerprint is refused and logged.
    runTask(checker.verifyEndpoint(device.ip, 41285, std::nullopt), 5s);
    clock.advance(1s);
    EXPECT_FALSE(runTask(checker.verifyEndpoint(device.ip, 41285, fp(7)), 5s).has_value());
    checker.expectOffline(device, PowerAction::sleep);
    prober.peers.clear();
    ASSERT_TRUE(test::runLoopUntil([&] { return registry.state().devices.empty(); }, 5s));
    EXPECT_GE(env.log.size(), 5) << env.log.join(QLatin1Char('|')).toStdString();
    for (const QString& line : env.log) {
        EXPECT_FALSE(line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')))
            << line.toStdString();
    }
}

} // namespace
