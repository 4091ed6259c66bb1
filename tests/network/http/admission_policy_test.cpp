// The server's admission rule on its own: who gets in when the server is full, and whose place
// a newcomer takes.
#include "network/http/admission_policy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace tavrimex {
namespace {

using namespace std::chrono_literals;
using Phase = ConnectionPhase;

QHostAddress host(int n) {
    return QHostAddress(QStringLiteral("192.0.2.%1").arg(n));
}

OpenConnection conn(int n, Phase phase, std::chrono::milliseconds age = 5s) {
    return OpenConnection{host(n), age, phase, phase == Phase::reading ? 100ms : 0ms, false};
}

// A request that has been arriving for `requestAge`.
OpenConnection begun(int n, std::chrono::milliseconds requestAge) {
    return OpenConnection{host(n), requestAge + 1s, Phase::reading, requestAge, false};
}

// A connection of an address remembered for a connection that ended without a request.
OpenConnection ofStalled(OpenConnection c) {
    c.stalledAddress = true;
    return c;
}

HttpServerLimits smallLimits() {
    HttpServerLimits limits;
    limits.maxConnections = 6;
    limits.maxConnectionsPerAddress = 3;
    limits.evictionGrace = 1s;
    limits.stalledRequestAge = 3s;
    return limits;
}

TEST(AdmissionPolicyTest, Cases) {
    struct Case {
        const char* name;
        std::vector<OpenConnection> open; // oldest first
        Newcomer newcomer;
        bool admit;
        std::optional<std::size_t> evict;
    };
    const auto idle = Phase::idle;
    const auto reading = Phase::reading;
    const auto busy = Phase::busy;
    const std::vector<Case> cases = {
        {"below the cap everyone is admitted", {conn(1, reading), conn(1, reading)}, host(9), true, {}},
        {"at its own cap an address gives up its own oldest idle one",
         {conn(1, reading), conn(2, idle), conn(1, idle), conn(1, idle)},
         host(1),
         true,
         2},
        {"at its own cap an address's idle ones within the grace stay (a burst from one host)",
         {conn(1, idle, 300ms), conn(2, idle), conn(1, idle, 200ms), conn(1, reading)},
         host(1),
         false,
         {}},
        {"at its own cap with nothing idle it is refused",
         {conn(1, reading), conn(1, busy), conn(1, reading)},
         host(1),
         false,
         {}},
        {"an IPv4-mapped address counts as its IPv4 form",
         {OpenConnection{QHostAddress(QStringLiteral("::ffff:192.0.2.1")), 5s, reading}, conn(1, reading),
          conn(1, reading)},
         host(1),
         false,
         {}},
        {"full: the heaviest address gives up its oldest connection not being served",
         {conn(2, reading), conn(1, busy), conn(1, reading), conn(1, reading), conn(3, idle),
          conn(2, reading)},
         host(9),
         true,
         2},
        {"full: the heaviest address gives up a served one when it has nothing else",
         {conn(3, idle), conn(1, busy), conn(1, busy), conn(1, busy), conn(4, idle), conn(5, idle)},
         host(9),
         true,
         1},
        {"full: of two equally heavy addresses, a connection not being served goes first",
         {conn(1, busy), conn(1, busy), conn(2, busy), conn(2, reading), conn(3, idle, 9s),
          conn(4, idle, 9s)},
         host(9),
         true,
         3},
        {"full: a newcomer that already holds one needs an address two ahead of it",
         {conn(1, reading), conn(1, reading), conn(2, reading), conn(2, reading), conn(9, reading),
          conn(3, reading)},
         host(9),
         false,
         {}},
        {"full of single connections: the oldest idle one past the grace makes room",
         {conn(1, reading), conn(2, busy), conn(3, idle, 500ms), conn(4, idle, 2s), conn(5, idle, 3s),
          conn(6, reading)},
         host(9),
         true,
         3},
        {"full of single connections: idle ones within the grace stay",
         {conn(1, reading), conn(2, busy), conn(3, idle, 500ms), conn(4, idle, 900ms), conn(5, reading),
          conn(6, reading)},
         host(9),
         false,
         {}},
        {"full of single requests begun: the oldest still arriving after the stall age makes room",
         {begun(1, 1s), conn(2, busy), begun(3, 6s), begun(4, 4s), begun(5, 2s), conn(6, idle, 500ms)},
         host(9),
         true,
         2},
        {"full of single requests begun: requests younger than the stall age stay",
         {begun(1, 2900ms), conn(2, busy), begun(3, 100ms), begun(4, 2s), conn(5, idle, 900ms), begun(6, 1s)},
         host(9),
         false,
         {}},
        {"full: a connection of a remembered address makes room at any age, a served one stays",
         {begun(1, 1s), ofStalled(conn(2, busy)), conn(3, idle, 100ms), ofStalled(conn(4, idle, 10ms)),
          ofStalled(begun(5, 10ms)), conn(6, idle, 100ms)},
         host(9),
         true,
         3},
        {"full: a newcomer from a remembered address is refused even where another would get in",
         {conn(1, idle), conn(2, idle), ofStalled(conn(3, idle)), begun(4, 9s), conn(5, idle), conn(6, idle)},
         Newcomer{host(9), true},
         false,
         {}},
        {"full: a remembered address still gets its fair share",
         {conn(1, reading), conn(1, reading), conn(1, reading), conn(2, busy), conn(3, busy), conn(4, busy)},
         Newcomer{host(9), true},
         true,
         0},
        {"below the cap a remembered address is admitted",
         {conn(1, idle)},
         Newcomer{host(9), true},
         true,
         {}},
        {"full: no one holding as many as the newcomer loses an idle connection to it",
         {conn(1, idle), conn(2, idle), conn(3, idle), conn(9, reading), conn(4, idle), conn(5, idle)},
         host(9),
         false,
         {}},
    };
    for (const Case& c : cases) {
        const AdmissionDecision decision = decideAdmission(c.open, c.newcomer, smallLimits());
        EXPECT_EQ(decision.admit, c.admit) << c.name;
        EXPECT_EQ(decision.evict, c.evict) << c.name;
    }
}

// Attackers on many addresses keep trying to open the per-address cap each, as fast as they can;
// the newcomer is a legitimate peer on an address of its own.
class Crowd {
public:
    explicit Crowd(const HttpServerLimits& limits) : m_limits(limits) {}

    // As the server does: a connection closed before it completed a request (any but a served
    // one here) has its address remembered.
    bool tryOpen(const QHostAddress& from, Phase phase) {
        for (OpenConnection& c : m_open) {
            c.stalledAddress = m_stalled.contains(c.address, m_now);
        }
        const AdmissionDecision decision =
            decideAdmission(m_open, Newcomer{from, m_stalled.contains(from, m_now)}, m_limits);
        if (!decision.admit) {
            return false;
        }
        if (decision.evict) {
            const OpenConnection& evicted = m_open[*decision.evict];
            if (evicted.phase != Phase::busy) {
                m_stalled.record(evicted.address, m_now);
            }
            m_open.erase(m_open.begin() + std::ptrdiff_t(*decision.evict));
            ++evictions;
        }
        m_open.push_back({from, 0ms, phase, 0ms, false});
        return true;
    }

    // Time passes for every open connection; none of the attackers' requests completes.
    void advance(std::chrono::milliseconds by) {
        m_now += by;
        for (OpenConnection& c : m_open) {
            c.age += by;
            if (c.phase == Phase::reading) {
                c.requestAge += by;
            }
        }
    }

    // Rounds in which every attacker address tries once more for each place it lacks, until a
    // whole round admits no one; false when that never happens (the rule goes round in circles).
    bool attackUntilSettled(int addresses, Phase phase) {
        for (int round = 0; round < 1000; ++round) {
            bool admitted = false;
            for (int a = 1; a <= addresses; ++a) {
                const int lacking = m_limits.maxConnectionsPerAddress - heldBy(host(a));
                for (int i = 0; i < lacking; ++i) {
                    admitted = tryOpen(host(a), phase) || admitted;
                }
            }
            if (!admitted) {
                return true;
            }
        }
        return false;
    }

    int heldBy(const QHostAddress& address) const {
        return int(std::count_if(m_open.begin(), m_open.end(),
                                 [&](const OpenConnection& c) { return c.address == address; }));
    }
    int size() const { return int(m_open.size()); }

    int evictions = 0;

private:
    HttpServerLimits m_limits;
    std::vector<OpenConnection> m_open;
    StalledAddresses m_stalled;
    StalledAddresses::TimePoint m_now{std::chrono::hours(1)};
};

TEST(AdmissionPolicyTest, AttackersOnManyAddressesCannotKeepANewHostOut) {
    const HttpServerLimits limits; // the server's own caps
    const QHostAddress peer(QStringLiteral("198.51.100.7"));
    for (const int addresses : {8, 16, 32}) {
        for (const Phase phase : {Phase::idle, Phase::reading, Phase::busy}) {
            Crowd crowd(limits);
            ASSERT_TRUE(crowd.attackUntilSettled(addresses, phase)) << addresses;
            ASSERT_EQ(crowd.size(), limits.maxConnections) << addresses;
            EXPECT_TRUE(crowd.tryOpen(peer, Phase::busy)) << addresses << " addresses, phase " << int(phase);
            // The attack goes on; it settles again without taking the peer's place.
            const int evictionsBefore = crowd.evictions;
            ASSERT_TRUE(crowd.attackUntilSettled(addresses, phase)) << addresses;
            EXPECT_EQ(crowd.heldBy(peer), 1) << addresses << " addresses, phase " << int(phase);
            EXPECT_LE(crowd.evictions - evictionsBefore, limits.maxConnections) << addresses;
        }
    }
}

// Regression: with more addresses than the server has places, each holding one request begun
// and never finished (or one idle connection), every place was taken by a connection no rule
// could close, and a new host was refused for as long as the attack lasted.
TEST(AdmissionPolicyTest, AddressesWithOneUnfinishedConnectionEachCannotKeepANewHostOut) {
    const HttpServerLimits limits;
    const QHostAddress peer(QStringLiteral("198.51.100.7"));
    for (const int addresses : {64, 128}) {
        for (const Phase phase : {Phase::idle, Phase::reading}) {
            Crowd crowd(limits);
            ASSERT_TRUE(crowd.attackUntilSettled(addresses, phase)) << addresses;
            ASSERT_EQ(crowd.size(), limits.maxConnections) << addresses;
            // The attackers keep retrying ahead of the peer; within two stall ages the peer
            // finds a place that no attacker can take any more.
            bool admitted = false;
            for (int round = 0; round < 2 && !admitted; ++round) {
                crowd.advance(std::max(limits.stalledRequestAge, limits.evictionGrace));
                ASSERT_TRUE(crowd.attackUntilSettled(addresses, phase)) << addresses;
                admitted = crowd.tryOpen(peer, Phase::busy);
            }
            EXPECT_TRUE(admitted) << addresses << " addresses, phase " << int(phase);
            ASSERT_TRUE(crowd.attackUntilSettled(addresses, phase)) << addresses;
            EXPECT_EQ(crowd.heldBy(peer), admitted ? 1 : 0)
                << addresses << " addresses, phase " << int(phase);
        }
    }
}

TEST(AdmissionPolicyTest, StalledAddressesAreForgottenInTimeAndBounded) {
    using namespace std::chrono;
    StalledAddresses stalled(60s, 3);
    const StalledAddresses::TimePoint t0{hours(1)};
    stalled.record(host(1), t0);
    stalled.record(QHostAddress(QStringLiteral("::ffff:192.0.2.2")), t0 + 1s);
    EXPECT_TRUE(stalled.contains(host(1), t0 + 59s));
    EXPECT_FALSE(stalled.contains(host(1), t0 + 60s));
    EXPECT_TRUE(stalled.contains(host(2), t0 + 2s)) << "an IPv4-mapped address is its IPv4 form";
    // Full: the one remembered longest gives way.
    stalled.record(host(3), t0 + 2s);
    stalled.record(host(4), t0 + 3s);
    EXPECT_EQ(stalled.size(), 3u);
    EXPECT_FALSE(stalled.contains(host(1), t0 + 3s));
    EXPECT_TRUE(stalled.contains(host(2), t0 + 3s));
    // A new stall renews the memory of an address.
    stalled.record(host(2), t0 + 50s);
    EXPECT_TRUE(stalled.contains(host(2), t0 + 100s));
    EXPECT_FALSE(stalled.contains(host(3), t0 + 100s));
}

} // namespace
} // namespace tavrimex
