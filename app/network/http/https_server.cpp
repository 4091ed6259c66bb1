#include "network/http/https_server.h"

#include "core/logging.h"
#include "network/http/admission_policy.h"
#include "network/http/http_connection.h"
#include "network/http/tls_context.h"
#include "network/http/tls_socket.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTimer>

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace tavrimex {

// Binds and listens; the server then accepts from its descriptor itself. QSslServer is not
// used: Qt 6.4 counts its sockets in handshake as pending connections and pauses accepting at
// the limit, and a socket whose handshake fails is deleted without accepting being resumed, so
// enough failed handshakes stopped the server for good. The server keeps its own count instead.
// Nor does QTcpServer accept: its descriptors come blocking and without the peer's address,
// three more system calls on every connection to set the one and ask for the other.
class HttpsServer::Listener : public QTcpServer {
public:
    explicit Listener(HttpsServer* owner) : m_owner(owner) {}

    // After listen(): Qt's own notifier is paused and this one accepts instead.
    void takeOver() {
        pauseAccepting();
        m_notifier = std::make_unique<QSocketNotifier>(socketDescriptor(), QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                         [this] { acceptPending(); });
        m_retry.setSingleShot(true);
        m_retry.setInterval(kAcceptRetry);
        QObject::connect(&m_retry, &QTimer::timeout, m_notifier.get(),
                         [this] { m_notifier->setEnabled(true); });
    }

    void stop() {
        m_retry.stop();
        m_notifier.reset();
        close();
    }

protected:
    void incomingConnection(qintptr) override {} // never reached: accepting is paused

private:
    // Out of descriptors or memory, the listening socket stays readable: accepting waits a
    // moment instead of spinning, and goes on by itself.
    static constexpr std::chrono::milliseconds kAcceptRetry{100};

    void acceptPending() {
        const int listening = int(socketDescriptor());
        for (;;) {
            sockaddr_storage address{};
            socklen_t length = sizeof address;
            const int descriptor = ::accept4(listening, reinterpret_cast<sockaddr*>(&address), &length,
                                             SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (descriptor < 0) {
                if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO) {
                    continue;
                }
                if (errno != EAGAIN && errno != EWOULDBLOCK) {
                    if (!m_failing) {
                        // Once until accepting works again, not at every retry.
                        qCWarning(lcServer) << "Cannot accept a connection:" << qt_error_string(errno);
                        m_failing = true;
                    }
                    m_notifier->setEnabled(false);
                    m_retry.start();
                }
                return;
            }
            m_failing = false;
            const QPointer<QSocketNotifier> alive(m_notifier.get());
            m_owner->onIncomingConnection(descriptor,
                                          QHostAddress(reinterpret_cast<const sockaddr*>(&address)));
            if (!alive) {
                return; // the server was closed from inside
            }
        }
    }

    HttpsServer* m_owner;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_retry;
    bool m_failing = false;
};

HttpsServer::HttpsServer(HttpHandler handler, HttpServerLimits limits, QObject* parent)
    : QObject(parent), m_handler(std::make_shared<const HttpHandler>(std::move(handler))), m_limits(limits),
      m_stalledAddresses(limits.stalledAddressMemory) {}

HttpsServer::~HttpsServer() {
    close();
}

void HttpsServer::listen(const QByteArray& privateKeyPem, const QByteArray& certificatePem,
                         const QHostAddress& address, quint16 port) {
    auto tls = std::make_unique<TlsContext>(privateKeyPem, certificatePem);
    auto listener = std::make_unique<Listener>(this);
    listener->setListenBacklogSize(kListenBacklog);
    if (!listener->listen(address, port)) {
        throw HttpServerError("cannot listen on port " + std::to_string(port) + ": " +
                              listener->errorString().toStdString());
    }
    listener->takeOver();
    m_tls = std::move(tls);
    m_listener = std::move(listener);
}

quint16 HttpsServer::port() const {
    return m_listener ? m_listener->serverPort() : 0;
}

bool HttpsServer::isListening() const {
    return m_listener && m_listener->isListening();
}

int HttpsServer::openConnectionCount() const {
    return int(m_connections.size());
}

void HttpsServer::close() {
    if (m_listener) {
        m_listener->stop();
        m_listener.reset();
    }
    auto connections = std::move(m_connections);
    m_connections.clear();
    for (HttpConnection* connection : connections) {
        connection->disconnect(this);
        connection->abort();
        connection->deleteLater();
    }
}

void HttpsServer::onIncomingConnection(int descriptor, const QHostAddress& peerAddress) {
    auto socket = std::make_unique<TlsSocket>(descriptor, peerAddress, *m_tls);
    // Refused before the TLS layer spends anything on it.
    if (!makeRoomFor(socket->peerAddress())) {
        socket->abort();
        return;
    }
    auto* connection = new HttpConnection(socket.release(), m_handler, m_limits);
    m_connections.push_back(connection);
    connect(connection, &HttpConnection::closed, this,
            [this, connection] { onConnectionClosed(connection); });
    connection->start();
}

bool HttpsServer::makeRoomFor(const QHostAddress& address) {
    const auto now = std::chrono::steady_clock::now();
    std::vector<OpenConnection> open;
    open.reserve(m_connections.size());
    for (const HttpConnection* c : m_connections) {
        open.push_back({c->remoteAddress(), c->age(), c->phase(), c->requestAge(),
                        m_stalledAddresses.contains(c->remoteAddress(), now)});
    }
    const AdmissionDecision decision =
        decideAdmission(open, Newcomer{address, m_stalledAddresses.contains(address, now)}, m_limits);
    if (!decision.admit) {
        qCDebug(lcServer) << "Connection refused:" << decision.reason;
        return false;
    }
    if (decision.evict) {
        qCDebug(lcServer) << "Closing a connection to make room:" << decision.reason;
        m_connections[*decision.evict]->abort(); // leaves m_connections through onConnectionClosed
    }
    return true;
}

void HttpsServer::onConnectionClosed(HttpConnection* connection) {
    const auto it = std::find(m_connections.begin(), m_connections.end(), connection);
    if (!connection->servedRequest()) {
        m_stalledAddresses.record(connection->remoteAddress(), std::chrono::steady_clock::now());
    }
    if (it != m_connections.end()) {
        m_connections.erase(it);
        connection->deleteLater();
    }
    if (m_connections.empty()) {
        m_trimmer.schedule();
    }
}

} // namespace tavrimex
