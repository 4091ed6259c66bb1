#pragma once

#include "network/http/http_limits.h"

#include <QHostAddress>

#include <array>
#include <chrono>
#include <map>
#include <optional>
#include <span>
#include <utility>

namespace tavrimex {

// Where an open connection stands, as far as closing it would cost its peer anything.
enum class ConnectionPhase {
    // In its handshake, or waiting for a request of which no byte has come: closing it loses
    // nothing the peer has sent.
    idle,
    // A request has begun and is not complete yet.
    reading,
    // A request is being handled or its answer written.
    busy,
};

// What the admission rule needs to know of one open connection.
struct OpenConnection {
    QHostAddress address;
    std::chrono::milliseconds age{0};
    ConnectionPhase phase = ConnectionPhase::idle;
    // Since the first byte of the request being read (phase reading).
    std::chrono::milliseconds requestAge{0};
    // Its address is remembered for a connection that ended without a complete request.
    bool stalledAddress = false;
};

// Who asks to be admitted.
struct Newcomer {
    // Implicit: a plain address is a newcomer of which nothing is known.
    Newcomer(QHostAddress from, bool stalled = false) : address(std::move(from)), stalledAddress(stalled) {}

    QHostAddress address;
    // Remembered for a connection that ended without a complete request.
    bool stalledAddress = false;
};

// The rule's answer for a newcomer: refused, admitted, or admitted in the place of the open
// connection at `evict` (an index into the list it was given).
struct AdmissionDecision {
    bool admit = false;
    std::optional<std::size_t> evict;
    // Why a connection was refused or closed, for the debug log.
    const char* reason = "";

    bool operator==(const AdmissionDecision&) const = default;
};

// Addresses whose connections ended without a complete request (in the handshake, in silence,
// in the middle of a request, or refused for a broken one), each remembered for `memory`
// after the last such end; at most `capacity` of them, the longest unseen go first.
class StalledAddresses {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    explicit StalledAddresses(std::chrono::milliseconds memory = kStalledAddressMemory,
                              std::size_t capacity = std::size_t(kMaxStalledAddresses));

    void record(const QHostAddress& address, TimePoint now);
    bool contains(const QHostAddress& address, TimePoint now) const;
    std::size_t size() const { return m_lastStall.size(); }

private:
    // An address as 16 bytes, IPv4 in its mapped form, so that both forms of one host compare equal.
    using Key = std::array<quint8, 16>;

    std::chrono::milliseconds m_memory;
    std::size_t m_capacity;
    std::map<Key, TimePoint> m_lastStall;
};

// Decides whether a connection from `newcomer` may join `open` (oldest first). Every host gets
// a fair share of the server, however many addresses an attacker takes:
// 1. An address at its own cap makes room only among its own idle connections, the oldest
//    one past the grace: a burst from one host is refused in part instead of closing its own
//    handshakes one after the other.
// 2. Below the total cap, everyone is admitted.
// 3. At the total cap, an address holding at least two connections more than the newcomer's
//    gives up one: the heaviest such address, its oldest connection that is not being
//    served (the oldest one at all when every one is). Whatever its connections are doing,
//    many addresses that hold the server between them cannot keep a new host out; and since
//    each such eviction brings two addresses' counts closer, it cannot go round in circles.
// 4. Otherwise a newcomer from a remembered address is refused.
// 5. Otherwise a connection of an address holding more than the newcomer's makes room: of a
//    remembered address, its oldest one not being served; else the oldest that holds its
//    place without using it, idle past the grace or with a request still arriving after
//    stalledRequestAge. A burst of peers with one connection each then does not close each
//    other's handshakes, and a new host always gets in past addresses that hold a request
//    each and never finish it.
// 6. Otherwise the newcomer is refused.
AdmissionDecision decideAdmission(std::span<const OpenConnection> open, const Newcomer& newcomer,
                                  const HttpServerLimits& limits);

} // namespace tavrimex
