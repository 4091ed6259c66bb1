/*
 * Decides whether a peer's TLS certificate is acceptable by comparing its SHA-1 fingerprint with
 * the pins set for that endpoint. A caller pins first, the handshake then records what it saw and
 * checks it against the pins, and checkDtoFingerprint later compares the recorded value with the
 * one in the peer's description. Both maps share the key of endpointKey and hold lower-case
 * fingerprints, so letter case never decides a comparison.
 */
#include "network/client/peer_certificate_registry.h"

#include "core/logging.h"

#include <QCryptographicHash>

#include <algorithm>

namespace tavrimex {

QString endpointKey(const QString& host, int port) {
    return host.toLower() + QLatin1Char(':') + QString::number(port);
}

QString certificateFingerprint(const QSslCertificate& certificate) {
    if (certificate.isNull()) {
        return {};
    }
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha1).toHex());
}

PeerCertificateRegistry::PeerCertificateRegistry(Clock clock, LogSink log)
    : m_clock(std::move(clock)), m_log(std::move(log)) {}

QDateTime PeerCertificateRegistry::now() const {
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

bool PeerCertificateRegistry::checkPinnedCertificate(const QSslCertificate& certificate, const QString& host,
                                                     int port) {
    if (certificate.isNull()) {
        // Nothing to fingerprint: without a certificate there is no identity to accept.
        return false;
    }
    return checkPinnedFingerprint(certificateFingerprint(certificate), host, port);
}

bool PeerCertificateRegistry::checkPinnedFingerprint(const QString& fingerprint, const QString& host,
                                                     int port) {
    const QString key = endpointKey(host, port);
    // The size is tested even when the key is already present, so at 256 entries a repeated
    // handshake also empties the map and leaves just its own entry.
    if (m_observed.size() >= kMaxObservedEndpoints) {
        m_observed.clear();
    }
    m_observed.insert(key, fingerprint.toLower());
    return pinsAccept(fingerprint, host, port);
}

bool PeerCertificateRegistry::pinsAccept(const QString& fingerprint, const QString& host, int port) {
    const QString key = endpointKey(host, port);
    auto it = m_pinned.find(key);
    if (it == m_pinned.end()) {
        return true;
    }
    const QDateTime current = now();
    // The comparison is strict: a pin set at 12:00:00 still counts at exactly 12:02:00 and is
    // dropped after that.
    std::erase_if(*it, [&](const Pin& pin) { return pin.expires < current; });
    // When the last pin has run out the endpoint is unpinned again, and any fingerprint is
    // accepted.
    if (it->empty()) {
        m_pinned.erase(it);
        return true;
    }
    const QString wanted = fingerprint.toLower();
    return std::any_of(it->begin(), it->end(), [&](const Pin& pin) { return pin.fingerprint == wanted; });
}

void PeerCertificateRegistry::pinTlsFingerprint(const QString& fingerprint, const QString& host, int port) {
    // Removes pins of endpoints that are no longer contacted, which pinsAccept would not reach. It
    // must run before the reference into m_pinned is taken below, since erasing can invalidate it.
    purgeExpiredPins();
    const QString wanted = fingerprint.toLower();
    const QDateTime expires = now().addSecs(kPinLifetime.count());
    std::vector<Pin>& pins = m_pinned[endpointKey(host, port)];
    const auto same =
        std::find_if(pins.begin(), pins.end(), [&](const Pin& pin) { return pin.fingerprint == wanted; });
    if (same != pins.end()) {
        // Pinning again restarts the lifetime: set at 0 s and again at 100 s, the pin lasts until
        // 220 s.
        same->expires = expires;
    } else {
        // A different fingerprint joins the earlier ones, so either is accepted until its own
        // expiry.
        pins.push_back({wanted, expires});
    }
}

void PeerCertificateRegistry::purgeExpiredPins() {
    const QDateTime current = now();
    for (auto endpoint = m_pinned.begin(); endpoint != m_pinned.end();) {
        std::erase_if(*endpoint, [&](const Pin& pin) { return pin.expires < current; });
        if (endpoint->empty()) {
            // erase() already gives the next endpoint; advancing as well would skip one.
            endpoint = m_pinned.erase(endpoint);
        } else {
            ++endpoint;
        }
    }
}

std::optional<QString> PeerCertificateRegistry::observedFingerprint(const QString& host, int port) const {
    auto it = m_observed.constFind(endpointKey(host, port));
    if (it == m_observed.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

bool PeerCertificateRegistry::checkDtoFingerprint(const QString& ip, int port,
                                                  const QString& dtoFingerprint) {
    const std::optional<QString> observed = observedFingerprint(ip, port);
    // An endpoint without a recorded handshake has nothing to disagree with and passes.
    if (!observed || *observed == dtoFingerprint.toLower()) {
        return true;
    }
    if (m_log) {
        // The DTO's fingerprint is whatever the peer wrote; the observed one is our own hex digest.
        m_log(QStringLiteral("[TCP] Certificate fingerprint mismatch from ") + logSafe(ip) +
              QStringLiteral(": expected DTO ") + logSafe(dtoFingerprint) +
              QStringLiteral(", observed TLS ") + *observed);
    }
    return false;
}

} // namespace tavrimex
