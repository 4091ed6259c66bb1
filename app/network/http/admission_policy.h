#pragma once

#include "network/http/http_limits.h"

#include <QHostAddress>

#include <chrono>
#include <optional>
#include <span>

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

// Decides whether a connection from `newcomer` may join `open` (oldest first). Every host gets
// a fair share of the server, however many addresses an attacker takes:
// 1. An address at its own cap makes room only among its own idle connections.
// 2. Below the total cap, everyone is admitted.
// 3. At the total cap, an address holding at least two connections more than the newcomer's
//    gives up one: the heaviest such address, its oldest connection that is not being
//    served (the oldest one at all when every one is). Whatever its connections are doing,
//    many addresses that hold the server between them cannot keep a new host out; and since
//    each such eviction brings two addresses' counts closer, it cannot go round in circles.
// 4. Otherwise the oldest idle connection older than the grace, of an address holding more
//    than the newcomer's, makes room; a burst of peers with one connection each then does
//    not close each other's handshakes.
// 5. Otherwise the newcomer is refused.
AdmissionDecision decideAdmission(std::span<const OpenConnection> open, const QHostAddress& newcomer,
                                  const HttpServerLimits& limits);

} // namespace tavrimex
