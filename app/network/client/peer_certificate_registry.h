#pragma once

#include <QDateTime>
#include <QHash>
#include <QSslCertificate>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace tavrimex {

// "host:port" with the host in lower case: the key of everything the registry keeps.
QString endpointKey(const QString& host, int port);

// Lower-case hex SHA-1 of the certificate's DER bytes (40 characters, no separators).
QString certificateFingerprint(const QSslCertificate& certificate);

// The fingerprints seen in TLS handshakes per endpoint, and the short-lived pins that
// callers set before asking an endpoint for something. One per provider container,
// shared by every request client of it.
class PeerCertificateRegistry {
public:
    using Clock = std::function<QDateTime()>;
    using LogSink = std::function<void(const QString& line)>;

    static constexpr std::chrono::seconds kPinLifetime{120};
    // The observed map is emptied before it would grow past this many endpoints.
    static constexpr int kMaxObservedEndpoints = 256;

    // clock defaults to the current time; log receives network-log lines.
    explicit PeerCertificateRegistry(Clock clock = {}, LogSink log = {});

    // The TLS layer's decision for a new handshake: records the fingerprint as observed
    // (also when it is then refused) and accepts unless live pins exist for the
    // endpoint and the fingerprint is none of them.
    bool checkPinnedCertificate(const QSslCertificate& certificate, const QString& host, int port);
    bool checkPinnedFingerprint(const QString& fingerprint, const QString& host, int port);
    // The pin part of the decision alone, without recording anything.
    bool pinsAccept(const QString& fingerprint, const QString& host, int port);

    // Expects this fingerprint at the endpoint for the next 120 s.
    void pinTlsFingerprint(const QString& fingerprint, const QString& host, int port);
    void purgeExpiredPins();

    std::optional<QString> observedFingerprint(const QString& host, int port) const;

    // Whether the fingerprint a peer wrote into its description agrees with what the
    // endpoint showed in TLS; a disagreement is written to the network log.
    bool checkDtoFingerprint(const QString& ip, int port, const QString& dtoFingerprint);

private:
    QDateTime now() const;

    Clock m_clock;
    LogSink m_log;
    QHash<QString, QString> m_observed;
    struct Pin {
        QString fingerprint; // lower case
        QDateTime expires;
    };
    // An endpoint has one pin, rarely two: a short list costs a fraction of an inner hash
    // table, and one is kept for every peer verified in the last two minutes.
    QHash<QString, std::vector<Pin>> m_pinned;
};

} // namespace tavrimex
