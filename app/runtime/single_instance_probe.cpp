#include "runtime/single_instance_probe.h"

#include "core/identity/pem.h"
#include "core/identity/stored_security_context.h"

#include <QCoroSignal>
#include <QCryptographicHash>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <memory>

namespace tavrimex {

namespace {

// One probe conversation, driven by the socket's signals. It ends exactly once: at the
// answer's status line, at any failure, or at the overall deadline.
class ProbeExchange : public QObject {
    Q_OBJECT
public:
    explicit ProbeExchange(InstanceProbe probe) : m_probe(std::move(probe)) {
        m_step.setSingleShot(true);
        m_deadline.setSingleShot(true);
        connect(&m_step, &QTimer::timeout, this, [this] { finish(false); });
        connect(&m_deadline, &QTimer::timeout, this, [this] { finish(false); });
        connect(&m_listening, &QTcpSocket::connected, this, &ProbeExchange::onListening);
        connect(&m_listening, &QTcpSocket::errorOccurred, this, [this] { finish(false); });
    }

    void start() {
        if (m_probe.port < 1 || m_probe.port > 65535 || m_probe.pinnedFingerprint.isEmpty()) {
            finish(false);
            return;
        }
        // Nothing listens on the port at a normal start: that answer comes from a plain
        // connection, so the TLS side (the backend, its defaults, our key and certificate
        // parsed) is only set up when something does listen.
        m_deadline.start(m_probe.overallDeadline);
        m_step.start(m_probe.connectTimeout);
        m_listening.connectToHost(m_probe.host, quint16(m_probe.port));
    }

    bool result() const { return m_result; }

signals:
    void finished();

private:
    void onListening() {
        m_listening.abort();
        m_socket = std::make_unique<QSslSocket>();
        QSslSocket* socket = m_socket.get();
        connect(socket, &QSslSocket::connected, this, [this] { m_step.stop(); });
        connect(socket, &QSslSocket::encrypted, this, &ProbeExchange::onEncrypted);
        connect(socket, &QSslSocket::bytesWritten, this, [this, socket] {
            if (socket->bytesToWrite() == 0) {
                m_step.stop();
            }
        });
        connect(socket, &QSslSocket::readyRead, this, &ProbeExchange::onReadyRead);
        connect(socket, &QSslSocket::errorOccurred, this, [this] { finish(false); });
        connect(socket, &QSslSocket::disconnected, this, [this] { finish(false); });
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        // Installations use self-signed certificates; the pin below is the whole check.
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        config.setProtocol(QSsl::TlsV1_2OrLater);
        const QSslKey key(m_probe.privateKeyPem, QSsl::Rsa, QSsl::Pem);
        const QList<QSslCertificate> certs = QSslCertificate::fromData(m_probe.certificatePem, QSsl::Pem);
        if (!key.isNull() && !certs.isEmpty()) {
            config.setPrivateKey(key);
            config.setLocalCertificate(certs.first());
        }
        socket->setSslConfiguration(config);
        m_step.start(m_probe.connectTimeout);
        socket->connectToHostEncrypted(m_probe.host, quint16(m_probe.port));
    }

    void onEncrypted() {
        const QByteArray der = m_socket->peerCertificate().toDer();
        const QString presented =
            QString::fromLatin1(QCryptographicHash::hash(der, QCryptographicHash::Sha1).toHex());
        // Something else on our port (another program, another installation) is not us.
        if (der.isEmpty() || presented != m_probe.pinnedFingerprint.trimmed().toLower()) {
            finish(false);
            return;
        }
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("token"), m_probe.token);
        const QByteArray target = "/kestro/remote/show?" + query.toString(QUrl::FullyEncoded).toUtf8();
        const QByteArray request = "POST " + target + " HTTP/1.1\r\nHost: " + m_probe.host.toUtf8() + ':' +
                                   QByteArray::number(m_probe.port) +
                                   "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        m_step.start(m_probe.sendTimeout);
        m_socket->write(request);
    }

    void onReadyRead() {
        m_answer += m_socket->read(kProbeMaxAnswerBytes - m_answer.size() + 1);
        const qsizetype end = m_answer.indexOf("\r\n");
        if (end >= 0) {
            const int status = parseHttpStatusLine(m_answer.left(end));
            finish(status >= 200 && status <= 299);
        } else if (m_answer.size() > kProbeMaxAnswerBytes) {
            finish(false);
        }
    }

    void finish(bool running) {
        if (m_done) {
            return;
        }
        m_done = true;
        m_result = running;
        m_step.stop();
        m_deadline.stop();
        m_listening.abort();
        if (m_socket) {
            m_socket->abort();
        }
        // Announced from the loop, never from inside a socket signal, so the awaiting
        // coroutine may destroy this object as soon as it resumes.
        QMetaObject::invokeMethod(this, &ProbeExchange::finished, Qt::QueuedConnection);
    }

    InstanceProbe m_probe;
    QTcpSocket m_listening;
    std::unique_ptr<QSslSocket> m_socket;
    QTimer m_step;
    QTimer m_deadline;
    QByteArray m_answer;
    bool m_done = false;
    bool m_result = false;
};

} // namespace

int parseHttpStatusLine(const QByteArray& line) {
    // "HTTP/1.1 200 OK": version, one blank, three digits, then a blank or the end.
    if (!line.startsWith("HTTP/1.") || line.size() < 12 || line.at(8) != ' ') {
        return -1;
    }
    int status = 0;
    for (int i = 9; i < 12; ++i) {
        const char c = line.at(i);
        if (c < '0' || c > '9') {
            return -1;
        }
        status = status * 10 + (c - '0');
    }
    if (line.size() > 12 && line.at(12) != ' ') {
        return -1;
    }
    return status;
}

InstanceProbe ownInstanceProbe(int port, const QString& showToken, const StoredSecurityContext& identity) {
    InstanceProbe probe;
    probe.port = port;
    probe.token = showToken;
    probe.privateKeyPem = privateKeyToPem(identity.privateKey).toUtf8();
    probe.certificatePem = certificateToPem(identity.certificate).toUtf8();
    probe.pinnedFingerprint = identity.certificateHash;
    return probe;
}

QCoro::Task<bool> probeRunningInstance(InstanceProbe probe) {
    auto exchange = std::make_unique<ProbeExchange>(std::move(probe));
    exchange->start();
    co_await qCoro(exchange.get(), &ProbeExchange::finished);
    co_return exchange->result();
}

} // namespace tavrimex

#include "single_instance_probe.moc"
