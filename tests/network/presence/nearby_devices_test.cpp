// The nearby-device registry: listing, removal, sightings and the presence time rules.
#include "presence_fixture.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace tavrimex;
using test::fp;
using test::peerDevice;
using test::runTask;

namespace {

class NearbyDevicesTest : public test::PresenceFixture {};

TEST_F(NearbyDevicesTest, UpsertListsOnceMovesAndReplaces) {
    int changes = 0;
    QObject::connect(&registry, &StateHolder::changed, [&] { ++changes; });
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

// Fault: nothing bounded the list, so every peer that answered a hello stayed listed and an
// announcing storm grew it by thousands. Past the bound a newly listed peer takes the place of
// the unpaired peer heard from longest ago; paired devices are always kept and not counted.
TEST_F(NearbyDevicesTest, TheListKeepsThePairedDevicesAndTheUnpairedPeersHeardFromLast) {
    constexpr int kBound = NearbyDevicesNotifier::kMaxUnpairedListed;
    const auto pair = [&](const QString& fingerprint) {
        FavoriteDevice favorite;
        favorite.fingerprint = fingerprint;
        env.favoriteList.push_back(favorite);
    };
    const auto address = [](int n) { return QStringLiteral("10.2.%1.%2").arg(n / 250).arg(n % 250 + 1); };
    // Paired devices, heard from before every other peer; one stored in upper case by its peer.
    const QString pairedUpper = QStringLiteral("ABCDEF0000000000000000000000000000000001");
    pair(pairedUpper.toLower());
    registry.upsertDevice(peerDevice(QStringLiteral("10.1.0.1"), pairedUpper));
    pair(fp(90000));
    registry.upsertDevice(peerDevice(QStringLiteral("10.1.0.2"), fp(90000)));
    for (int n = 0; n < kBound; ++n) {
        clock.advance(1s);
        registry.upsertDevice(peerDevice(address(n), fp(n)));
    }
    ASSERT_EQ(registry.state().devices.size(), std::size_t(kBound + 2));

    // Peer 0, heard from first, answers again; then peer 1 is the one heard from longest ago
    // and goes, with its bookkeeping, for a newcomer.
    clock.advance(1s);
    registry.upsertDevice(peerDevice(address(0), fp(0)));
    clock.advance(1s);
    registry.upsertDevice(peerDevice(QStringLiteral("10.3.0.1"), fp(5000)));
    EXPECT_EQ(registry.state().devices.size(), std::size_t(kBound + 2));
    EXPECT_EQ(registry.state().devices.count(QStringLiteral("10.3.0.1")), 1u);
    EXPECT_EQ(registry.state().devices.count(address(0)), 1u);
    EXPECT_EQ(registry.state().devices.count(address(1)), 0u);
    EXPECT_FALSE(registry.presenceRecord(fp(1)).has_value());
    EXPECT_EQ(registry.state().devices.count(QStringLiteral("10.1.0.1")), 1u);
    EXPECT_EQ(registry.state().devices.count(QStringLiteral("10.1.0.2")), 1u);

    // A recent sighting counts as contact: peer 3 announced itself, so peer 2 goes next.
    registry.markSeen(fp(3), PresenceSource::udp);
    clock.advance(1s);
    registry.upsertDevice(peerDevice(QStringLiteral("10.3.0.2"), fp(5001)));
    EXPECT_EQ(registry.state().devices.count(address(2)), 0u);
    EXPECT_EQ(registry.state().devices.count(address(3)), 1u);

    // A paired newcomer is listed beside the bound; a peer that moves or takes another's
    // address adds nobody.
    pair(fp(90001));
    registry.upsertDevice(peerDevice(QStringLiteral("10.1.0.3"), fp(90001)));
    EXPECT_EQ(registry.state().devices.size(), std::size_t(kBound + 3));
    registry.upsertDevice(peerDevice(QStringLiteral("10.3.0.9"), fp(5000)));
    registry.upsertDevice(peerDevice(address(4), fp(6000)));
    EXPECT_EQ(registry.state().devices.size(), std::size_t(kBound + 3));
    EXPECT_EQ(registry.state().devices.count(address(5)), 1u);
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
        NearbyDevicesNotifier r(env, clock.clock());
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

} // namespace
