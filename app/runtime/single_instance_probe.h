#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <chrono>

namespace tavrimex {

inline constexpr std::chrono::milliseconds kProbeConnectTimeout{100};
inline constexpr std::chrono::milliseconds kProbeSendTimeout{100};
// Nothing listening on the port may hold the start-up longer than this, whatever it does
// after accepting the connection.
inline constexpr std::chrono::milliseconds kProbeOverallDeadline{1000};
// The status line and headers of a show answer are small; more is not our server.
inline constexpr qsizetype kProbeMaxAnswerBytes = 8192;

// The single-instance probe: POST show with the stored show token to this installation's
// port on loopback, presenting this installation's identity.
struct InstanceProbe {
    QString host = QStringLiteral("127.0.0.1");
    int port = 0;
    QString token;
    // This installation's key and certificate (PEM). Both instances share the identity, so
    // a running instance presents exactly this certificate.
    QByteArray privateKeyPem;
    QByteArray certificatePem;
    // Lower-case hex SHA-1 of the certificate: the only certificate the probe accepts.
    QString pinnedFingerprint;
    std::chrono::milliseconds connectTimeout = kProbeConnectTimeout;
    std::chrono::milliseconds sendTimeout = kProbeSendTimeout;
    std::chrono::milliseconds overallDeadline = kProbeOverallDeadline;
};

struct StoredSecurityContext;

// The probe of this installation's own running instance: its port on 127.0.0.1, the show
// token of the store both instances share, and its identity both presented and pinned.
InstanceProbe ownInstanceProbe(int port, const QString& showToken, const StoredSecurityContext& identity);

// True only when a server presenting this installation's own certificate answered the show
// request with a 2xx status: then another instance runs and has brought its window up.
// Every other outcome (refused, timed out, TLS failure, another certificate, another
// status, a malformed answer) is false, the normal start without a running instance.
// Never throws.
QCoro::Task<bool> probeRunningInstance(InstanceProbe probe);

// The status code of an HTTP/1.x status line ("HTTP/1.1 200 OK"), or -1.
int parseHttpStatusLine(const QByteArray& line);

} // namespace tavrimex
