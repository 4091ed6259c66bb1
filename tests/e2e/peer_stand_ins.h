#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QSslServer;
class QUdpSocket;

namespace tavrimex::test {
struct TestCertificate;
}

namespace tavrimex::e2e {

// What a peer answered to one raw request.
struct RawAnswer {
    bool handshake = false; // the TLS session came up
    int status = 0;         // 0: no answer
    QByteArray head;
    QByteArray body;
};

// One HTTPS request from inside a namespace with the given certificate (an impostor's: not the
// one the receiver paired with), on a fresh connection with "Connection: close".
RawAnswer requestAs(const QString& netns, const test::TestCertificate& identity, const QString& host,
                    int port, const QByteArray& method, const QByteArray& target, const QByteArray& body,
                    std::chrono::milliseconds limit);

// A TLS server with its own certificate at an address and port inside a namespace, standing in
// for a paired installation that went away. Counts handshakes and keeps every byte received.
class ImpostorServer {
public:
    ImpostorServer(const QString& netns, const QString& address, int port,
                   const test::TestCertificate& identity);
    ~ImpostorServer();

    bool listening() const;
    int connections() const { return m_connections; }
    const QByteArray& received() const { return m_received; }

private:
    std::unique_ptr<QSslServer> m_server;
    int m_connections = 0;
    QByteArray m_received;
};

// UDP sockets bound to ports of every address inside a namespace (broadcasts included, and a
// multicast group on an interface when one is given), keeping what arrives. The sockets share
// their ports, as the app's own multicast listener does.
class UdpListener {
public:
    struct Datagram {
        quint16 port = 0;
        QByteArray data;
    };
    UdpListener(const QString& netns, const QList<quint16>& ports, const QString& group = {},
                const QString& interfaceName = {});
    ~UdpListener();

    bool bound() const { return m_bound; }
    const QList<Datagram>& received() const { return m_received; }
    void clear() { m_received.clear(); }

private:
    std::vector<std::unique_ptr<QUdpSocket>> m_sockets;
    QList<Datagram> m_received;
    bool m_bound = true;
};

} // namespace tavrimex::e2e
