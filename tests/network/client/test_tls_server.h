#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace tavrimex::test {

// A request as the test server read it.
struct ReceivedRequest {
    int connection = 0;
    QByteArray method;
    QByteArray target;
    QByteArray contentType;
    QByteArray body;
};

// How the test server answers one request.
struct ServerReply {
    enum class Mode { answer, hang, close };
    Mode mode = Mode::answer;
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body = "{}";
    int delayMs = 0;
    bool keepAlive = true;

    static ServerReply json(int status, const QByteArray& body) {
        return {Mode::answer, status, "application/json", body};
    }
    static ServerReply text(int status, const QByteArray& body) {
        return {Mode::answer, status, "text/plain", body};
    }
    static ServerReply hang() { return {Mode::hang}; }
    static ServerReply close() { return {Mode::close}; }
};

// A small HTTPS/1.1 server on 127.0.0.1 with an ephemeral port, for client tests. It
// asks for (but does not require) a client certificate and records its fingerprint.
class TestTlsServer {
public:
    using Handler = std::function<ServerReply(const ReceivedRequest&)>;

    TestTlsServer(const QSslKey& key, const QSslCertificate& certificate);
    ~TestTlsServer();

    quint16 port() const { return m_server.serverPort(); }
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // New connections present this certificate from now on; open ones keep theirs.
    void setCertificate(const QSslKey& key, const QSslCertificate& certificate);
    // Stops reading from connections so that a large request stalls the sender.
    void setReadingPaused(bool paused) { m_readingPaused = paused; }
    void closeAllConnections();

    int connectionsAccepted() const { return m_connectionCount; }
    const QList<ReceivedRequest>& requests() const { return m_requests; }
    QString lastClientFingerprint() const { return m_lastClientFingerprint; }

private:
    struct Connection;
    void onConnection(QSslSocket* socket);
    void process(Connection& connection);

    QSslServer m_server;
    Handler m_handler;
    bool m_readingPaused = false;
    int m_connectionCount = 0;
    QList<ReceivedRequest> m_requests;
    QString m_lastClientFingerprint;
    std::vector<std::unique_ptr<Connection>> m_connections;
};

} // namespace tavrimex::test
