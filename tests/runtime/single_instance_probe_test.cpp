// The single-instance probe against real TLS servers on loopback: only a server that presents
// this installation's own certificate and answers the show request with 2xx counts.
#include "async_test.h"
#include "runtime/application_token.h"
#include "runtime/single_instance_probe.h"
#include "test_certificate.h"

#include <QElapsedTimer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>

using namespace tavrimex;
using namespace std::chrono_literals;

namespace {

// A tiny HTTPS server: reads one request head and answers it with the given status line
// (none: it never answers).
class ShowServer {
public:
    ShowServer(const test::TestCertificate& identity, QByteArray statusLine)
        : m_status(std::move(statusLine)) {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(identity.certificate);
        config.setPrivateKey(identity.key);
        config.setPeerVerifyMode(QSslSocket::QueryPeer);
        m_server.setSslConfiguration(config);
        // Like the app's server: asks for the client's certificate, accepts it unverified.
        QObject::connect(&m_server, &QSslServer::pendingConnectionAvailable, [this] {
            // One signal may stand for several waiting connections, so the queue is drained.
            while (m_server.hasPendingConnections()) {
                auto* socket = static_cast<QSslSocket*>(m_server.nextPendingConnection());
                auto answer = [this, socket] {
                    // The request can arrive in pieces, so bytes are collected until the blank
                    // line that ends the head. The buffer and the answered flag belong to the
                    // server, which means one answer per ShowServer, whatever the number of
                    // connections.
                    m_request += socket->readAll();
                    if (m_request.contains("\r\n\r\n") && !m_status.isEmpty() && !m_answered) {
                        m_answered = true;
                        // The status line goes out as given, which lets a case send something that
                        // is not HTTP; the length of 2 matches the body {}.
                        socket->write(m_status + "\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
                        // disconnectFromHost() lets pending bytes go out before it closes, so the
                        // answer is not cut off.
                        socket->disconnectFromHost();
                    }
                };
                QObject::connect(socket, &QSslSocket::readyRead, socket, answer);
                answer(); // the request may have arrived with the handshake's end
            }
        });
        // Port 0 lets the system choose a free port, which port() then reports. EXPECT is used
        // because ASSERT returns from the function and cannot stand in a constructor.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
    }
    int port() const { return m_server.serverPort(); }
    const QByteArray& request() const { return m_request; }

private:
    QSslServer m_server;
    QByteArray m_status;
    QByteArray m_request;
    bool m_answered = false;
};

// The pinned fingerprint is that of the certificate the probe itself carries, so a server matches
// only with this same certificate.
InstanceProbe probeFor(const test::TestCertificate& own, int port) {
    InstanceProbe probe;
    probe.port = port;
    probe.token = QString::fromLatin1(kApplicationToken);
    probe.privateKeyPem = own.keyPem;
    probe.certificatePem = own.certificatePem;
    probe.pinnedFingerprint = own.fingerprint;
    return probe;
}

TEST(SingleInstanceProbeTest, OwnInstanceAnsweringShowIsFound) {
    const auto& own = test::testCertificate(QStringLiteral("Tavrimex"));
    ShowServer server(own, "HTTP/1.1 200 OK");
    EXPECT_TRUE(test::runTask(probeRunningInstance(probeFor(own, server.port())), 5s));
    EXPECT_TRUE(
        server.request().startsWith("POST /kestro/remote/show?token=com.kestro.tavrimex.app HTTP/1.1\r\n"))
        << server.request().toStdString();
    EXPECT_TRUE(server.request().contains("Content-Length: 0\r\n"));
}

TEST(SingleInstanceProbeTest, AnythingElseMeansNoInstance) {
    const auto& own = test::testCertificate(QStringLiteral("Tavrimex"));
    const auto& stranger = test::testCertificate(QStringLiteral("somebody else"));
    struct Case {
        const char* what;
        const test::TestCertificate& serverIdentity;
        QByteArray status;
    };
    // Each case breaks one condition: the first two have the right certificate but no 2xx status,
    // the third answers 200 but its fingerprint differs from the pinned one.
    const Case cases[] = {
        {"own certificate, refused", own, "HTTP/1.1 403 Forbidden"},
        {"own certificate, not a status line", own, "SSH-2.0-OpenSSH_9.2"},
        {"another certificate answering 200", stranger, "HTTP/1.1 200 OK"},
    };
    for (const Case& c : cases) {
        ShowServer server(c.serverIdentity, c.status);
        EXPECT_FALSE(test::runTask(probeRunningInstance(probeFor(own, server.port())), 5s)) << c.what;
    }
}

TEST(SingleInstanceProbeTest, SilentListenerCannotHoldTheStartUp) {
    const auto& own = test::testCertificate(QStringLiteral("Tavrimex"));
    struct Case {
        const char* what;
        bool tlsAnswers;
    };
    // The plain server leaves the TLS handshake without a reply; the other can finish it but, with
    // its empty status line, never answers the request. The probe is thus held up at two different
    // stages.
    for (const Case c : {Case{"accepts, never speaks TLS", false}, Case{"speaks TLS, never answers", true}}) {
        std::unique_ptr<ShowServer> tls;
        QTcpServer plain;
        int port = 0;
        if (c.tlsAnswers) {
            tls = std::make_unique<ShowServer>(own, QByteArray());
            port = tls->port();
        } else {
            ASSERT_TRUE(plain.listen(QHostAddress::LocalHost, 0));
            port = plain.serverPort();
        }
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(test::runTask(probeRunningInstance(probeFor(own, port)), 5s)) << c.what;
        // elapsed() counts milliseconds. The bound is well under the 5s given to runTask, so the
        // probe has to end by its own deadline.
        EXPECT_LT(clock.elapsed(), 1800) << c.what << ": bounded by the overall deadline";
    }
}

TEST(SingleInstanceProbeTest, NothingListeningIsQuicklyNoInstance) {
    const auto& own = test::testCertificate(QStringLiteral("Tavrimex"));
    QTcpServer reserve;
    ASSERT_TRUE(reserve.listen(QHostAddress::LocalHost, 0));
    const int port = reserve.serverPort();
    // Listening first yields a port number that was free, and closing leaves nobody behind it.
    // While it is open, the system would still accept the connection, as in the silent case.
    reserve.close();
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(test::runTask(probeRunningInstance(probeFor(own, port)), 5s));
    EXPECT_LT(clock.elapsed(), 500);
    EXPECT_FALSE(test::runTask(probeRunningInstance(probeFor(own, 0)), 5s)) << "no port, no probe";
}

TEST(SingleInstanceProbeTest, StatusLineParsing) {
    // Accepted lines have a two-part version and exactly three digits, with or without a reason
    // phrase. The rest give -1: HTTP/2 lacks the minor version, 20x has a non-digit, 2000 has four
    // digits, and http is in lower case.
    const std::pair<const char*, int> cases[] = {
        {"HTTP/1.1 200 OK", 200},        {"HTTP/1.0 204", 204},
        {"HTTP/1.1 403 Forbidden", 403}, {"HTTP/2 200", -1},
        {"HTTP/1.1 20x OK", -1},         {"HTTP/1.1 2000 OK", -1},
        {"http/1.1 200 OK", -1},         {"", -1},
    };
    for (const auto& [line, status] : cases) {
        EXPECT_EQ(parseHttpStatusLine(QByteArray(line)), status) << line;
    }
}

} // namespace
