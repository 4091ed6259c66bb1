/*
 * Turns a failed peer request into one exception type that callers can catch and inspect, whether
 * or not the peer answered.
 */
#include "network/client/peer_request_failure.h"

namespace tavrimex {

QString peerRequestFailureKindName(PeerRequestFailureKind kind) {
    switch (kind) {
    case PeerRequestFailureKind::connectTimedOut:
        return QStringLiteral("connectTimedOut");
    case PeerRequestFailureKind::sendTimedOut:
        return QStringLiteral("sendTimedOut");
    case PeerRequestFailureKind::receiveTimedOut:
        return QStringLiteral("receiveTimedOut");
    case PeerRequestFailureKind::connectionFailed:
        return QStringLiteral("connectionFailed");
    case PeerRequestFailureKind::badStatus:
        return QStringLiteral("badStatus");
    case PeerRequestFailureKind::otherFailure:
        return QStringLiteral("otherFailure");
    }
    // Reached only when the value matches no enumerator, for instance after a cast from an
    // integer.
    return QStringLiteral("otherFailure");
}

PeerRequestFailure::PeerRequestFailure(PeerRequestFailureKind kind, const QString& message, bool requestSent,
                                       bool certificateRefused)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_requestSent(requestSent),
      m_certificateRefused(certificateRefused) {}

// The base class is initialised first, so the status is read for the text before the answer is
// moved into m_answer. An answer implies that the request went out, hence requestSent is true.
PeerRequestFailure::PeerRequestFailure(PeerAnswer answer)
    : std::runtime_error(QStringLiteral("The peer answered with status %1").arg(answer.status).toStdString()),
      m_kind(PeerRequestFailureKind::badStatus), m_answer(std::move(answer)), m_requestSent(true) {}

// Empty when no answer came, so callers can tell a network failure from a status.
std::optional<int> PeerRequestFailure::statusCode() const {
    if (m_answer) {
        return m_answer->status;
    }
    return std::nullopt;
}

} // namespace tavrimex
