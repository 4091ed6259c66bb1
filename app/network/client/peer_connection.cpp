/*
 * Carries requests to one peer over a TLS socket: open() connects and has the certificate judged,
 * then write() and readAnswer() run once for each exchange. All three are loops that look at the
 * socket's state, then at the deadline, and then wait; onSocketEvent wakes them after any socket
 * signal. While one of them runs, m_exchangeRunning keeps the idle handler quiet. m_reusable
 * becomes true only after a complete answer that allows another request.
 */
#include "network/client/peer_connection.h"

#include "network/client/http_answer_parser.h"
#include "network/client/peer_certificate_registry.h"
#include "network/client/peer_request_failure.h"

namespace tavrimex {

namespace {

QString endpointText(const QString& host, int port) {
    return host + QLatin1Char(':') + QString::number(port);
}

// Keeps the shared "in an exchange" flag right on every way out of a coroutine.
struct ExchangeGuard {
    // Refers to the connection's own flag, so the connection must outlive a coroutine that holds a
    // guard.
    bool& flag;
    explicit ExchangeGuard(bool& f) : flag(f) { flag = true; }
    ~ExchangeGuard() { flag = false; }
};

} // namespace

void PeerConnection::SocketDeleter::operator()(QSslSocket* socket) const {
    if (socket) {
        // Comes before abort(), whose disconnected and stateChanged signals would otherwise call
        // into a connection that is being destroyed.
        socket->disconnect();
        socket->abort();
        // The socket may be inside one of its own signals right now.
        socket->deleteLater();
    }
}

PeerConnection::PeerConnection(QString host, int port, const QSslConfiguration& configuration)
    : m_host(std::move(host)), m_port(port), m_socket(new QSslSocket) {
    m_socket->setSslConfiguration(configuration);
    // Set after the configuration, which carries a verify mode of its own and would overwrite this
    // one.
    m_socket->setPeerVerifyMode(QSslSocket::VerifyPeer);
    QSslSocket* socket = m_socket.get();
    // One handler serves all the signals, because the waiting loops read the socket's state again
    // instead of relying on which signal came.
    auto event = [this] { onSocketEvent(); };
    QObject::connect(socket, &QAbstractSocket::connected, &m_context, event);
    QObject::connect(socket, &QSslSocket::encrypted, &m_context, event);
    QObject::connect(socket, &QIODevice::readyRead, &m_context, event);
    QObject::connect(socket, &QIODevice::bytesWritten, &m_context, event);
    QObject::connect(socket, &QSslSocket::encryptedBytesWritten, &m_context, event);
    QObject::connect(socket, &QAbstractSocket::disconnected, &m_context, event);
    QObject::connect(socket, &QAbstractSocket::errorOccurred, &m_context, event);
    QObject::connect(socket, &QAbstractSocket::stateChanged, &m_context, event);
    // Direct: ignoreSslErrors() only counts when called from inside this signal. No CA is
    // trusted, so every peer certificate arrives here and the fingerprint decides alone.
    QObject::connect(socket, &QSslSocket::sslErrors, &m_context, [this](const QList<QSslError>&) {
        decideCertificate();
        if (!m_certificateRefused) {
            m_socket->ignoreSslErrors();
        }
    });
    m_idleTimer.setSingleShot(true);
    QObject::connect(&m_idleTimer, &QTimer::timeout, &m_context, [this] {
        if (m_idleExpired) {
            m_idleExpired();
        }
    });
}

PeerConnection::~PeerConnection() = default;

void PeerConnection::onSocketEvent() {
    m_waiter.notify();
    if (!m_exchangeRunning && m_idleHandler) {
        // Queued, so that the idle handler runs after the socket has finished emitting its signal.
        // By then an exchange may have begun or close() may have removed the handler, hence the
        // second test. Qt drops the call if m_context is gone.
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                if (!m_exchangeRunning && m_idleHandler) {
                    m_idleHandler();
                }
            },
            Qt::QueuedConnection);
    }
}

// Reached from sslErrors and again from open(); the first decision stands, so the check runs at
// most once per connection. The fingerprint is kept even for a refused certificate.
void PeerConnection::decideCertificate() {
    if (m_decided) {
        return;
    }
    m_decided = true;
    const QSslCertificate certificate = m_socket->peerCertificate();
    m_fingerprint = certificateFingerprint(certificate);
    // Refusal is the default: a missing certificate or an unset check refuses without asking
    // anyone.
    m_certificateRefused = certificate.isNull() || !m_check || !m_check(certificate);
}

void PeerConnection::throwConnectFailure() {
    const QString where = endpointText(m_host, m_port);
    // Tested first because a refusal also makes the socket fail with a handshake error, which
    // would hide the actual reason.
    if (m_certificateRefused) {
        throw PeerRequestFailure(PeerRequestFailureKind::otherFailure,
                                 QStringLiteral("The certificate of %1 was refused").arg(where), false, true);
    }
    const auto error = m_socket->error();
    const QString text = QStringLiteral("Could not connect to %1: %2").arg(where, m_socket->errorString());
    // Failures of TLS itself are otherFailure; the rest, such as a refused connection or an
    // unknown host, are connectionFailed.
    switch (error) {
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
    case QAbstractSocket::UnsupportedSocketOperationError:
        throw PeerRequestFailure(PeerRequestFailureKind::otherFailure, text);
    default:
        throw PeerRequestFailure(PeerRequestFailureKind::connectionFailed, text);
    }
}

QCoro::Task<> PeerConnection::open(CertificateCheck check, QDeadlineTimer deadline) {
    ExchangeGuard guard(m_exchangeRunning);
    // Stored before connecting, since decideCertificate() needs it as soon as the handshake
    // delivers a certificate.
    m_check = std::move(check);
    m_socket->connectToHostEncrypted(m_host, static_cast<quint16>(m_port));
    for (;;) {
        // Success is looked at before the deadline, so a handshake that completes just as time
        // runs out still counts.
        if (m_socket->isEncrypted()) {
            // A certificate without any verification error would skip sslErrors; decide here
            // too so that no connection is ever used undecided.
            decideCertificate();
            if (m_certificateRefused) {
                m_socket->abort();
                throwConnectFailure();
            }
            co_return;
        }
        // Connecting leaves the unconnected state at once, so finding it here means that the
        // attempt has failed.
        if (m_certificateRefused || m_socket->state() == QAbstractSocket::UnconnectedState) {
            m_socket->abort();
            throwConnectFailure();
        }
        if (deadline.hasExpired()) {
            m_socket->abort();
            throw PeerRequestFailure(
                PeerRequestFailureKind::connectTimedOut,
                QStringLiteral("Connecting to %1 timed out").arg(endpointText(m_host, m_port)));
        }
        co_await m_waiter.wait(remainingFor(deadline));
    }
}

QCoro::Task<> PeerConnection::write(QByteArray bytes, QDeadlineTimer deadline) {
    ExchangeGuard guard(m_exchangeRunning);
    // Stays false if sending or reading fails, so a half-finished exchange never leaves the
    // connection marked as reusable.
    m_reusable = false;
    if (m_socket->write(bytes) != bytes.size()) {
        throw PeerRequestFailure(PeerRequestFailureKind::connectionFailed,
                                 QStringLiteral("Could not send to %1: %2")
                                     .arg(endpointText(m_host, m_port), m_socket->errorString()));
    }
    for (;;) {
        // Tested before the counters, so a connection lost while sending is a failure even if
        // nothing is left in the buffers.
        if (m_socket->state() != QAbstractSocket::ConnectedState) {
            throw PeerRequestFailure(PeerRequestFailureKind::connectionFailed,
                                     QStringLiteral("The connection to %1 closed while sending")
                                         .arg(endpointText(m_host, m_port)));
        }
        // The first counter covers plain bytes not yet encrypted, the second encrypted bytes not
        // yet handed to the system. Either alone could be zero while part of the request is still
        // here.
        if (m_socket->bytesToWrite() == 0 && m_socket->encryptedBytesToWrite() == 0) {
            co_return;
        }
        if (deadline.hasExpired()) {
            // A request cut off in the middle cannot be followed by another on the same
            // connection, so it is dropped.
            m_socket->abort();
            throw PeerRequestFailure(
                PeerRequestFailureKind::sendTimedOut,
                QStringLiteral("Sending to %1 timed out").arg(endpointText(m_host, m_port)));
        }
        co_await m_waiter.wait(remainingFor(deadline));
    }
}

QCoro::Task<PeerAnswer> PeerConnection::readAnswer(QDeadlineTimer deadline) {
    ExchangeGuard guard(m_exchangeRunning);
    m_reusable = false;
    HttpAnswerParser parser;
    const QString where = endpointText(m_host, m_port);
    for (;;) {
        try {
            // Reads before looking at the state, so that bytes which arrived just ahead of the
            // peer's closing are still parsed. An empty read changes nothing.
            parser.feed(m_socket->readAll());
        } catch (const HttpAnswerParseError& error) {
            m_socket->abort();
            throw PeerRequestFailure(
                PeerRequestFailureKind::otherFailure,
                QStringLiteral("Invalid answer from %1: %2").arg(where, QString::fromUtf8(error.what())),
                true);
        }
        if (parser.done()) {
            break;
        }
        if (m_socket->state() != QAbstractSocket::ConnectedState && m_socket->bytesAvailable() == 0) {
            // A close is not always a failure: an answer without a declared length ends exactly
            // here.
            if (parser.finish()) {
                break;
            }
            throw PeerRequestFailure(
                PeerRequestFailureKind::connectionFailed,
                parser.headerDone()
                    ? QStringLiteral("The connection to %1 closed during the answer").arg(where)
                    : QStringLiteral("The connection to %1 closed before the answer").arg(where),
                true);
        }
        if (deadline.hasExpired()) {
            m_socket->abort();
            throw PeerRequestFailure(PeerRequestFailureKind::receiveTimedOut,
                                     QStringLiteral("No answer from %1 in time").arg(where), true);
        }
        co_await m_waiter.wait(remainingFor(deadline));
    }
    PeerAnswer answer;
    answer.status = parser.status();
    answer.contentType = parser.contentType();
    answer.rawBody = parser.body();
    // Comes from the handshake, not from anything the peer wrote in its answer.
    answer.peerFingerprint = m_fingerprint;
    // Ten declared body bytes followed by twelve received ones leave two trailing, and the
    // connection is not reused even if the peer offered to keep it.
    m_reusable = parser.keepAlive() && !parser.hasTrailingBytes();
    co_return answer;
}

bool PeerConnection::usable() const {
    // Unread bytes before a request would be taken for the start of its answer. Only the socket
    // and the certificate decision count here; how the last exchange ended is in m_reusable.
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState && m_socket->isEncrypted() &&
           m_socket->bytesAvailable() == 0 && !m_certificateRefused;
}

void PeerConnection::startIdleTimer(std::chrono::milliseconds timeout, std::function<void()> onExpired) {
    // A second start replaces both the callback and the running time-out.
    m_idleExpired = std::move(onExpired);
    m_idleTimer.start(timeout);
}

void PeerConnection::stopIdleTimer() {
    m_idleTimer.stop();
    m_idleExpired = nullptr;
}

void PeerConnection::close() {
    m_idleTimer.stop();
    // Handlers go before abort(), because its signals reach onSocketEvent and would post one more
    // idle call.
    m_idleHandler = nullptr;
    m_idleExpired = nullptr;
    if (m_socket) {
        m_socket->abort();
    }
    // Wakes a coroutine still waiting, which then finds the socket closed and ends instead of
    // sitting out its deadline.
    m_waiter.notify();
}

} // namespace tavrimex
