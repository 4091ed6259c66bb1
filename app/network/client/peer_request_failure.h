#pragma once

#include "network/client/peer_answer.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace tavrimex {

enum class PeerRequestFailureKind {
    // No connection (TCP and TLS) within the connect time-out.
    connectTimedOut,
    // The request could not be handed to the network within the send time-out.
    sendTimedOut,
    // No complete answer within the receive time-out.
    receiveTimedOut,
    // Refused, unreachable, or the connection broke before the answer was complete.
    connectionFailed,
    // The peer answered with a status outside 200..299; the answer is attached.
    badStatus,
    // Anything else: a refused certificate, a TLS or HTTP protocol error, an answer over
    // its limits.
    otherFailure,
};

// "connectTimedOut" etc., for logs and test output.
QString peerRequestFailureKindName(PeerRequestFailureKind kind);

// A failed peer request. Only badStatus carries an answer.
class PeerRequestFailure : public std::runtime_error {
public:
    PeerRequestFailure(PeerRequestFailureKind kind, const QString& message, bool requestSent = false,
                       bool certificateRefused = false);
    // A badStatus failure for this answer.
    explicit PeerRequestFailure(PeerAnswer answer);

    PeerRequestFailureKind kind() const { return m_kind; }
    const std::optional<PeerAnswer>& answer() const { return m_answer; }
    std::optional<int> statusCode() const;
    // True once the whole request had been handed to the network: a failure after that
    // point (receive time-out, connection closed while waiting) may have reached the peer.
    bool requestSent() const { return m_requestSent; }
    // True when the TLS handshake or the per-request check refused the peer's certificate.
    bool certificateRefused() const { return m_certificateRefused; }
    // True when the request went over a kept-alive connection from an earlier request. A
    // peer may close such a connection just as a request leaves, so a connectionFailed on
    // it with requestSent() set does not prove that the peer received anything.
    bool connectionReused() const { return m_connectionReused; }
    void setConnectionReused(bool reused) { m_connectionReused = reused; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    PeerRequestFailureKind m_kind;
    std::optional<PeerAnswer> m_answer;
    bool m_requestSent = false;
    bool m_certificateRefused = false;
    bool m_connectionReused = false;
};

} // namespace tavrimex
