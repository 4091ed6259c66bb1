#include "network/http/https_server.h"

#include "core/logging.h"
#include "network/http/http_connection.h"

#include "network/http/tls_context.h"
#include "network/http/tls_socket.h"

#include <QTcpServer>

#include <algorithm>

namespace tavrimex {

// Hands every accepted descriptor to the server as it comes. QSslServer is not used: Qt 6.4
// counts its sockets in handshake as pending connections and pauses accepting at the limit,
// and a socket whose handshake fails is deleted without accepting being resumed, so enough
// failed handshakes stopped the server for good. The server keeps its own count instead.
class HttpsServer::Listener : public QTcpServer {
public:
    explicit Listener(HttpsServer* owner) : m_owner(owner) {}

protected:
    void incomingConnection(qintptr descriptor) override { m_owner->onIncomingConnection(descriptor); }

private:
    HttpsServer* m_owner;
};

HttpsServer::HttpsServer(HttpHandler handler, HttpServerLimits limits, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)), m_limits(limits) {}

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
        m_listener->close();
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

void HttpsServer::onIncomingConnection(qintptr descriptor) {
    auto socket = std::make_unique<TlsSocket>(descriptor, *m_tls);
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
    const auto isFrom = [&](const HttpConnection* c) {
        return c->remoteAddress().isEqual(address, QHostAddress::ConvertV4MappedToIPv4);
    };
    // Oldest first in both cases: a connection that has said nothing for longest goes before a
    // new one is turned away, so connections that only hold a place cannot keep anyone out.
    if (std::count_if(m_connections.begin(), m_connections.end(), isFrom) >=
        m_limits.maxConnectionsPerAddress) {
        // An address at its own cap makes room only among its own connections.
        return closeOldestIdle([&](const HttpConnection* c) { return isFrom(c); },
                               "too many open connections from one address");
    }
    if (int(m_connections.size()) < m_limits.maxConnections) {
        return true;
    }
    return closeOldestIdle([&](const HttpConnection* c) { return c->age() >= m_limits.evictionGrace; },
                           "too many open connections");
}

bool HttpsServer::closeOldestIdle(const std::function<bool(const HttpConnection*)>& among,
                                  const char* reason) {
    const auto idle = std::find_if(m_connections.begin(), m_connections.end(),
                                   [&](const HttpConnection* c) { return among(c) && c->isIdle(); });
    if (idle == m_connections.end()) {
        qCDebug(lcServer) << "Connection refused:" << reason;
        return false;
    }
    qCDebug(lcServer) << "Closing the oldest idle connection to make room:" << reason;
    (*idle)->abort(); // leaves m_connections through onConnectionClosed
    return true;
}

void HttpsServer::onConnectionClosed(HttpConnection* connection) {
    const auto it = std::find(m_connections.begin(), m_connections.end(), connection);
    if (it != m_connections.end()) {
        m_connections.erase(it);
        connection->deleteLater();
    }
    if (m_connections.empty()) {
        m_trimmer.schedule();
    }
}

} // namespace tavrimex
