#include "network/http/https_server.h"

#include "core/logging.h"
#include "network/http/http_connection.h"

#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpSocket>

#include <algorithm>

namespace tavrimex {

// Refuses connections over the cap before the TLS layer spends anything on them.
class CappedSslServer : public QSslServer {
public:
    explicit CappedSslServer(HttpsServer* owner) : m_owner(owner) {}

    int handshakingCount() const { return int(findChildren<QSslSocket*>(Qt::FindDirectChildrenOnly).size()); }

protected:
    void incomingConnection(qintptr descriptor) override {
        if (!m_owner->hasRoomForConnection()) {
            qCDebug(lcServer) << "Connection refused: too many open connections";
            QTcpSocket refused;
            refused.setSocketDescriptor(descriptor);
            refused.abort();
            return;
        }
        QSslServer::incomingConnection(descriptor);
    }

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
    const QSslKey key(privateKeyPem, QSsl::Rsa, QSsl::Pem);
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certificatePem, QSsl::Pem);
    if (key.isNull() || chain.isEmpty() || chain.first().isNull()) {
        throw HttpServerError("the TLS layer refused the identity's key or certificate");
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPrivateKey(key);
    configuration.setLocalCertificateChain(chain);
    // Ask for the client's certificate but do not require a valid chain: peers are
    // self-signed, and routes compare the presented fingerprint with the one they know.
    configuration.setPeerVerifyMode(QSslSocket::QueryPeer);
    configuration.setCaCertificates({});
    configuration.setProtocol(QSsl::TlsV1_2OrLater);

    auto server = std::make_unique<CappedSslServer>(this);
    server->setSslConfiguration(configuration);
    server->setHandshakeTimeout(int(m_limits.handshakeTimeout.count()));
    server->setMaxPendingConnections(m_limits.maxConnections);
    connect(server.get(), &QSslServer::pendingConnectionAvailable, this, &HttpsServer::onPendingConnection);
    if (!server->listen(address, port)) {
        throw HttpServerError("cannot listen on port " + std::to_string(port) + ": " +
                              server->errorString().toStdString());
    }
    m_server = std::move(server);
}

quint16 HttpsServer::port() const {
    return m_server ? m_server->serverPort() : 0;
}

bool HttpsServer::isListening() const {
    return m_server && m_server->isListening();
}

int HttpsServer::openConnectionCount() const {
    return int(m_connections.size()) + (m_server ? m_server->handshakingCount() : 0);
}

bool HttpsServer::hasRoomForConnection() const {
    return openConnectionCount() < m_limits.maxConnections;
}

void HttpsServer::close() {
    if (m_server) {
        m_server->close();
        // Deleting the listener also drops sockets still in their handshake.
        m_server.reset();
    }
    auto connections = std::move(m_connections);
    m_connections.clear();
    for (HttpConnection* connection : connections) {
        connection->disconnect(this);
        connection->abort();
        connection->deleteLater();
    }
}

void HttpsServer::onPendingConnection() {
    while (m_server && m_server->hasPendingConnections()) {
        auto* socket = qobject_cast<QSslSocket*>(m_server->nextPendingConnection());
        if (!socket) {
            continue;
        }
        auto* connection = new HttpConnection(socket, m_handler, m_limits);
        m_connections.push_back(connection);
        connect(connection, &HttpConnection::closed, this,
                [this, connection] { onConnectionClosed(connection); });
    }
}

void HttpsServer::onConnectionClosed(HttpConnection* connection) {
    const auto it = std::find(m_connections.begin(), m_connections.end(), connection);
    if (it != m_connections.end()) {
        m_connections.erase(it);
        connection->deleteLater();
    }
}

} // namespace tavrimex
