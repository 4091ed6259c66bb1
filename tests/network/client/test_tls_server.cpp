/*
 * Runs an HTTPS server on the test's own event loop and answers with whatever the handler returns.
 * Each accepted socket gets a Connection with its own buffer, and readyRead leads to process(),
 * which cuts complete requests off that buffer, records them, asks the handler and sends, delays
 * or withholds the reply. Nothing moves unless the event loop runs, so a client that blocks this
 * thread would wait in vain.
 */
#include "test_tls_server.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QTimer>

namespace tavrimex::test {

// The buffer lasts between reads because a request may arrive in pieces. QPointer becomes null
// once the socket is destroyed, so the record may outlive it.
struct TestTlsServer::Connection {
    int id = 0;
    QPointer<QSslSocket> socket;
    QByteArray buffer;
};

TestTlsServer::TestTlsServer(const QSslKey& key, const QSslCertificate& certificate) {
    // Set before listening so that the very first handshake has a certificate to present.
    setCertificate(key, certificate);
    QObject::connect(&m_server, &QSslServer::pendingConnectionAvailable, &m_server, [this] {
        while (m_server.hasPendingConnections()) {
            onConnection(qobject_cast<QSslSocket*>(m_server.nextPendingConnection()));
        }
    });
    // Port 0 lets the system pick a free port, which port() then reports.
    if (!m_server.listen(QHostAddress::LocalHost, 0)) {
        throw std::runtime_error("test server could not listen");
    }
}

TestTlsServer::~TestTlsServer() {
    m_server.close();
    closeAllConnections();
}

void TestTlsServer::setCertificate(const QSslKey& key, const QSslCertificate& certificate) {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPrivateKey(key);
    configuration.setLocalCertificate(certificate);
    configuration.setPeerVerifyMode(QSslSocket::QueryPeer);
    m_server.setSslConfiguration(configuration);
}

void TestTlsServer::closeAllConnections() {
    for (auto& c : m_connections) {
        if (c->socket) {
            c->socket->abort();
            // Deletion is deferred because this may be called from within one of the socket's own
            // signals.
            c->socket->deleteLater();
        }
    }
    m_connections.clear();
}

void TestTlsServer::onConnection(QSslSocket* socket) {
    if (!socket) {
        return;
    }
    auto connection = std::make_unique<Connection>();
    connection->id = ++m_connectionCount;
    connection->socket = socket;
    socket->setParent(&m_server);
    const QSslCertificate client = socket->peerCertificate();
    if (!client.isNull()) {
        // SHA-1 gives 20 bytes, so the fingerprint is 40 lowercase hex digits. A client without a
        // certificate leaves the previous value in place.
        m_lastClientFingerprint = QString::fromLatin1(client.digest(QCryptographicHash::Sha1).toHex());
    }
    // The vector holds unique_ptrs, so this address stays valid when the vector grows.
    Connection* raw = connection.get();
    m_connections.push_back(std::move(connection));
    if (m_readingPaused) {
        // Without this limit Qt would keep draining the network into memory while process()
        // ignores it, and the sender would not stall.
        socket->setReadBufferSize(1);
    }
    QObject::connect(socket, &QIODevice::readyRead, socket, [this, raw] { process(*raw); });
    // Data may have arrived before readyRead was connected, and no signal would follow for it.
    process(*raw);
}

void TestTlsServer::process(Connection& connection) {
    QSslSocket* socket = connection.socket;
    if (!socket || m_readingPaused) {
        return;
    }
    connection.buffer += socket->readAll();
    // One read can hold several requests, so this goes on until the rest is incomplete.
    for (;;) {
        const qsizetype headEnd = connection.buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            return;
        }
        const QList<QByteArray> lines = connection.buffer.left(headEnd).split('\n');
        ReceivedRequest request;
        request.connection = connection.id;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length") {
                length = value.toLongLong();
            } else if (name == "content-type") {
                request.contentType = value;
            }
        }
        // With headEnd 60 and length 10, the body starts at 64 and 74 bytes are needed; until then
        // the buffer is left untouched.
        if (connection.buffer.size() < headEnd + 4 + length) {
            return;
        }
        request.body = connection.buffer.mid(headEnd + 4, length);
        connection.buffer.remove(0, headEnd + 4 + length);
        // Recorded before the handler runs, so requests() already includes the current one.
        m_requests.append(request);
        const ServerReply reply = m_handler ? m_handler(request) : ServerReply{};
        if (reply.mode == ServerReply::Mode::hang) {
            // The request stays unanswered, but the connection remains open and later requests are
            // still read.
            continue;
        }
        if (reply.mode == ServerReply::Mode::close) {
            socket->disconnectFromHost();
            return;
        }
        QByteArray bytes = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\n";
        bytes += "Content-Type: " + reply.contentType + "\r\n";
        bytes += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        if (!reply.keepAlive) {
            bytes += "Connection: close\r\n";
        }
        bytes += "\r\n" + reply.body;
        QPointer<QSslSocket> target = socket;
        // Everything is captured by value because a delayed send runs after this call has
        // returned, perhaps when the socket is gone.
        auto send = [target, bytes, keepAlive = reply.keepAlive] {
            if (target) {
                target->write(bytes);
                if (!keepAlive) {
                    target->disconnectFromHost();
                }
            }
        };
        if (reply.delayMs > 0) {
            QTimer::singleShot(reply.delayMs, socket, send);
        } else {
            send();
        }
    }
}

} // namespace tavrimex::test
