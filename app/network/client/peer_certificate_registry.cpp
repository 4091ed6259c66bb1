#include "network/client/peer_certificate_registry.h"

#include "core/logging.h"

#include <QCryptographicHash>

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
    for (auto pin = it->begin(); pin != it->end();) {
        if (pin.value() < current) {
            pin = it->erase(pin);
        } else {
            ++pin;
        }
    }
    if (it->isEmpty()) {
        m_pinned.erase(it);
        return true;
    }
    return it->contains(fingerprint.toLower());
}

void PeerCertificateRegistry::pinTlsFingerprint(const QString& fingerprint, const QString& host, int port) {
    purgeExpiredPins();
    m_pinned[endpointKey(host, port)].insert(fingerprint.toLower(), now().addSecs(kPinLifetime.count()));
}

void PeerCertificateRegistry::purgeExpiredPins() {
    const QDateTime current = now();
    for (auto endpoint = m_pinned.begin(); endpoint != m_pinned.end();) {
        for (auto pin = endpoint->begin(); pin != endpoint->end();) {
            if (pin.value() < current) {
                pin = endpoint->erase(pin);
            } else {
                ++pin;
            }
        }
        if (endpoint->isEmpty()) {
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

QStringList PeerCertificateRegistry::pinnedFingerprints(const QString& host, int port) const {
    QStringList result = m_pinned.value(endpointKey(host, port)).keys();
    result.sort();
    return result;
}

bool PeerCertificateRegistry::hasPinsFor(const QString& host, int port) const {
    return m_pinned.contains(endpointKey(host, port));
}

} // namespace tavrimex
