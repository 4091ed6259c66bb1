/*
 * Plays the other side against an installation: a hand-written HTTPS request, a TLS server with a
 * chosen certificate, and UDP sockets that record what reaches them. Each opens its sockets while
 * a ScopedNetns is in force. A socket stays in the namespace it was created in, so later traffic
 * is handled from the test's ordinary event loop. Received data is gathered in signal handlers, so
 * it shows up only while that loop runs.
 */
#include "peer_stand_ins.h"

#include "async_test.h"
#include "netns.h"
#include "test_certificate.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QUdpSocket>

namespace tavrimex::e2e {

namespace {

QSslConfiguration configurationFor(const test::TestCertificate& identity) {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(identity.certificate);
    config.setPrivateKey(identity.key);
    // Self-signed on both sides, as between installations; what matters is who refuses whom.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    return config;
}

} // namespace

// Asks for "Connection: close", so the peer's closing of the connection marks the end of the
// response and no length has to be worked out. The body is returned as it came, including any
// chunk framing.
RawAnswer requestAs(const QString& netns, const test::TestCertificate& identity, const QString& host,
                    int port, const QByteArray& method, const QByteArray& target, const QByteArray& body,
                    std::chrono::milliseconds limit) {
    std::unique_ptr<QSslSocket> socket;
    {
        // The socket belongs to the namespace it was opened in.
        test::ScopedNetns inside(netns);
        if (!inside.ok()) {
            return {};
        }
        socket = std::make_unique<QSslSocket>();
        socket->setSslConfiguration(configurationFor(identity));
        // Must stay inside the scope: the system socket is created while connecting, not by the
        // constructor.
        socket->connectToHostEncrypted(host, quint16(port));
    }
    RawAnswer answer;
    QByteArray received;
    QObject::connect(socket.get(), &QSslSocket::encrypted, socket.get(), [&] {
        // Under TLS 1.3 the client completes its handshake before the server has judged the
        // client's certificate. So true here does not show that the peer accepted the identity; an
        // answer with a status does.
        answer.handshake = true;
        QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: " + host.toUtf8() +
                             "\r\nConnection: close\r\nContent-Type: application/json\r\nContent-Length: " +
                             QByteArray::number(body.size()) + "\r\n\r\n" + body;
        socket->write(request);
    });
    QObject::connect(socket.get(), &QSslSocket::readyRead, socket.get(),
                     [&] { received += socket->readAll(); });
    // Ends on the close or at the limit; in either case whatever has arrived is parsed.
    test::runLoopUntil([&] { return socket->state() == QAbstractSocket::UnconnectedState; }, limit);
    received += socket->readAll();
    const qsizetype split = received.indexOf("\r\n\r\n");
    if (received.startsWith("HTTP/1.1 ") && split > 0) {
        // In "HTTP/1.1 200 OK" the prefix takes 9 characters, so the three from index 9 are "200".
        // The body starts 4 bytes after the split, past the blank line, which the head leaves out.
        answer.status = received.mid(9, 3).toInt();
        answer.head = received.left(split);
        answer.body = received.mid(split + 4);
    }
    return answer;
}

// On failure m_server ends up null, so a test has to check listening() before it relies on the
// server.
ImpostorServer::ImpostorServer(const QString& netns, const QString& address, int port,
                               const test::TestCertificate& identity) {
    test::ScopedNetns inside(netns);
    if (!inside.ok()) {
        return;
    }
    m_server = std::make_unique<QSslServer>();
    m_server->setSslConfiguration(configurationFor(identity));
    // A connection counts from its handshake on: one that A refuses never becomes pending.
    QObject::connect(m_server.get(), &QSslServer::startedEncryptionHandshake, m_server.get(),
                     [this](QSslSocket* socket) {
                         ++m_connections;
                         // Data from all connections is appended to the one buffer, in the order
                         // it is read.
                         QObject::connect(socket, &QSslSocket::readyRead, m_server.get(),
                                          [this, socket] { m_received += socket->readAll(); });
                     });
    QObject::connect(m_server.get(), &QSslServer::pendingConnectionAvailable, m_server.get(), [this] {
        // Takes every waiting connection, as several may be ready by the time the handler runs.
        // Each socket is a child of the server and would otherwise stay until the server goes;
        // deleteLater frees it once its own signal has been handled.
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    if (!m_server->listen(QHostAddress(address), quint16(port))) {
        m_server.reset();
    }
}

ImpostorServer::~ImpostorServer() = default;

bool ImpostorServer::listening() const {
    return m_server && m_server->isListening();
}

UdpListener::UdpListener(const QString& netns, const QList<quint16>& ports, const QString& group,
                         const QString& interfaceName) {
    test::ScopedNetns inside(netns);
    // Stays true only if the namespace was entered and every port was bound and, where a group is
    // given, joined. One failure does not stop the remaining ports from being tried.
    m_bound = inside.ok();
    for (quint16 port : ports) {
        auto socket = std::make_unique<QUdpSocket>();
        // The sharing flags let this socket bind a port that another socket in the namespace holds
        // with sharing allowed.
        if (!socket->bind(QHostAddress::AnyIPv4, port,
                          QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
            m_bound = false;
            continue;
        }
        if (!group.isEmpty() &&
            !socket->joinMulticastGroup(QHostAddress(group),
                                        QNetworkInterface::interfaceFromName(interfaceName))) {
            m_bound = false;
        }
        QUdpSocket* raw = socket.get();
        QObject::connect(raw, &QUdpSocket::readyRead, raw, [this, raw, port] {
            // Has to empty the queue: QUdpSocket does not signal readyRead again while an earlier
            // datagram is unread.
            while (raw->hasPendingDatagrams()) {
                m_received.push_back(Datagram{port, raw->receiveDatagram().data()});
            }
        });
        // Moves only the owning pointer. The socket keeps its address, so the raw pointer held by
        // the handler stays valid.
        m_sockets.push_back(std::move(socket));
    }
}

UdpListener::~UdpListener() = default;

} // namespace tavrimex::e2e
