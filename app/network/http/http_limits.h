#pragma once

#include <chrono>
#include <cstddef>

namespace tavrimex {

using namespace std::chrono_literals;

// Bounds on what one peer may make the server hold.
// A request body over this many bytes is refused (413) without being read further.
inline constexpr std::size_t kMaxBodyBytes = 65536;
// The request line and headers together; larger gets 431 and the connection closes.
inline constexpr std::size_t kMaxHeaderBytes = 8192;
// A whole request as it travels: start line, fields, body, and a chunked body's framing and
// trailer fields. The body limit counts only the data of the chunks, and a chunk line or a
// trailer that never ends would otherwise be held without bound; twice the body limit leaves
// room for the framing of any sensible chunking.
inline constexpr std::size_t kMaxRequestBytes = kMaxHeaderBytes + 2 * kMaxBodyBytes;
// The certificate chain a client presents. A peer sends one self-signed certificate (about
// 1 KB for RSA 2048, under 2 KB for RSA 4096); a larger chain fails the handshake.
inline constexpr std::size_t kMaxPeerCertificateBytes = 16 * 1024;
// Bytes Qt buffers from one socket while a request is being handled (back-pressure).
inline constexpr long long kSocketReadBufferBytes = 64 * 1024;
// Open connections (handshaking or established). At the cap a newcomer takes the place of a
// connection that holds its place without using it, or of an address that holds more than
// its share; otherwise it is closed at once (decideAdmission says which).
inline constexpr int kMaxConnections = 64;
// At the cap, only a connection idle this long since it was accepted makes room: when many
// peers connect within a moment (all answering one announcement), each newcomer closing the
// oldest one still in its handshake would let none of them finish. Refused peers try again.
// The same holds at an address's own cap, for a burst of connections from one host.
inline constexpr std::chrono::milliseconds kEvictionGrace = 1s;
// At the cap, a request still arriving this long after its first byte makes room too: a peer
// sends a whole request at once, so one that trickles in holds its place for nothing, and
// many addresses with one such request each would otherwise shut everyone else out.
inline constexpr std::chrono::milliseconds kStalledRequestAge = 3s;
// Open connections from one remote address, well below kMaxConnections, so that one host
// cannot shut the others out; a peer needs one or two at a time. At this cap a new connection
// from the address takes the place of that address's oldest idle one past the grace, if it
// has one.
inline constexpr int kMaxConnectionsPerAddress = 8;
// How long an address whose connection ended without a complete request is remembered, and
// how many such addresses are. While remembered, the address makes no room at the total cap,
// and its connections that are not being served make room for others at any age: attackers
// on many addresses that keep retrying would otherwise take every place that frees up, at a
// far higher rate than a peer asks. A peer sends whole requests and is never remembered.
inline constexpr std::chrono::milliseconds kStalledAddressMemory = 60s;
inline constexpr int kMaxStalledAddresses = 1024;
// Connections the kernel queues before they are accepted. When a peer announces itself every
// installation on the link says hello within a moment: Qt's default of 50 overflowed and the
// kernel dropped SYNs, so the queue holds several times the cap (accepting is quick; the cap
// then decides who stays).
inline constexpr int kListenBacklog = 4 * kMaxConnections;
// A TLS handshake must finish within this time.
inline constexpr std::chrono::milliseconds kHandshakeTimeout = 10s;
// From being accepted, a connection must finish its handshake and send the first byte of its
// first request within this time: one that holds a place without speaking leaves soon.
inline constexpr std::chrono::milliseconds kFirstByteTimeout = 3s;
// A request must arrive complete within this time from when the connection is ready for
// it (this also closes idle keep-alive connections), and an answer must drain within it.
inline constexpr std::chrono::milliseconds kRequestReadTimeout = 15s;

// After refusing a body that was too large, the rest of it is read and dropped for at most
// this long and this many bytes before the connection closes, so that closing with unread
// bytes does not reset the connection before the peer has read the refusal.
inline constexpr std::chrono::milliseconds kRefusalLingerTime = 2s;
inline constexpr long long kRefusalLingerBytes = 1024 * 1024;

// The limits a server runs with; tests shorten the times.
struct HttpServerLimits {
    int maxConnections = kMaxConnections;
    std::chrono::milliseconds handshakeTimeout = kHandshakeTimeout;
    std::chrono::milliseconds requestReadTimeout = kRequestReadTimeout;
    int maxConnectionsPerAddress = kMaxConnectionsPerAddress;
    std::chrono::milliseconds firstByteTimeout = kFirstByteTimeout;
    std::chrono::milliseconds evictionGrace = kEvictionGrace;
    std::chrono::milliseconds stalledRequestAge = kStalledRequestAge;
    std::chrono::milliseconds stalledAddressMemory = kStalledAddressMemory;
};

} // namespace tavrimex
