// The server's own TLS layer from the outside: what a peer must speak, what it learns of the
// client's certificate, and answers larger than the socket takes at once.
#include "network/http/https_server.h"

#include "async_test.h"
#include "test_certificate.h"
#include "tls_test_client.h"

#include <QSslConfiguration>
#include <QSslSocket>

#include <gtest/gtest.h>

namespace tavrimex {
namespace {

using namespace std::chrono_literals;
using test::rawRequest;

// Holds what the latest request handed to the route, whichever connection it came on.
std::optional<QString> g_lastFingerprint;

// "/big" answers 4 MiB, more than the kernel's socket buffers take in one write.
QCoro::Task<HttpResponse> answer(HttpRequest request) {
    // Stored before the path is looked at and before any answer is made, so the value is in place
    // once a client has read its answer. A request without a client certificate stores nullopt
    // over an older value.
    g_lastFingerprint = request.peerFingerprint;
    if (request.path == "/big") {
        co_return plainTextResponse(200, QByteArray(4 * 1024 * 1024, 'b'));
    }
    // Echoing the path lets a client tell from the body which request was answered.
    co_return plainTextResponse(200, request.path.toUtf8());
}

class TlsLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_lastFingerprint.reset();
        const auto& identity = test::testCertificate(QStringLiteral("server"));
        // Port 0 has the system pick a free port, which is why the tests ask server.port() for it.
        server.listen(identity.keyPem, identity.certificatePem, QHostAddress::LocalHost, 0);
    }

    HttpsServer server{&answer};
};

TEST_F(TlsLayerTest, ServesTls12AndTls13AndReportsTheClientCertificateOnBoth) {
    const auto& client = test::testCertificate(QStringLiteral("client"));
    // Four rounds: each version without a certificate, then with one. The third round (TLS 1.3,
    // none) starts with the fingerprint of the second still stored, so its nullopt shows that the
    // route was handed nothing, not merely that nothing was ever set.
    for (const auto protocol : {QSsl::TlsV1_2, QSsl::TlsV1_3}) {
        for (const bool withCertificate : {false, true}) {
            QSslSocket socket;
            QSslConfiguration configuration = socket.sslConfiguration();
            // The client accepts whatever certificate it is shown; the test compares that
            // certificate itself below.
            configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
            // A single version is offered, not a minimum, so a server lacking it fails the
            // handshake instead of settling on the other one.
            configuration.setProtocol(protocol);
            if (withCertificate) {
                configuration.setPrivateKey(client.key);
                configuration.setLocalCertificate(client.certificate);
            }
            socket.setSslConfiguration(configuration);
            socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.port());
            // The wait also ends when the socket falls back to unconnected, so a refused handshake
            // shows at once and not after 5 s. Either end makes the wait succeed, hence the
            // separate check of isEncrypted().
            ASSERT_TRUE(test::runLoopUntil(
                [&] { return socket.isEncrypted() || socket.state() == QAbstractSocket::UnconnectedState; },
                5s));
            ASSERT_TRUE(socket.isEncrypted()) << int(protocol);
            EXPECT_EQ(socket.sessionProtocol(), protocol);
            // The server's identity is what the peer sees.
            EXPECT_EQ(socket.peerCertificate().toPem(),
                      test::testCertificate(QStringLiteral("server")).certificate.toPem());
            socket.write(rawRequest("GET", "/hello"));
            QByteArray received;
            test::runLoopUntil(
                [&] {
                    // The answer can come in several pieces, so each poll appends what is there
                    // and looks at the end of the whole.
                    received += socket.readAll();
                    return received.endsWith("/hello") || socket.state() == QAbstractSocket::UnconnectedState;
                },
                5s);
            EXPECT_TRUE(received.startsWith("HTTP/1.1 200")) << received.left(100).toStdString();
            EXPECT_EQ(g_lastFingerprint,
                      withCertificate ? std::optional<QString>(client.fingerprint) : std::nullopt);
        }
    }
}

// The certificates sent are the identity's as given, in order: the leaf alone, or the leaf and
// the further certificates of its PEM text (none of them is looked up or left out).
TEST_F(TlsLayerTest, SendsTheLeafAndTheCertificatesGivenAfterItAsTheyAre) {
    const auto& leaf = test::testCertificate(QStringLiteral("chain-leaf"));
    const auto& further = test::testCertificate(QStringLiteral("chain-further"));
    struct Case {
        const char* name;
        QByteArray pem;
        QList<QSslCertificate> expected;
    };
    // The private key given to listen() is the leaf's in both cases, so the leaf has to stand
    // first in the joined PEM text.
    for (const Case& c : {Case{"the leaf alone", leaf.certificatePem, {leaf.certificate}},
                          Case{"the leaf and one more",
                               leaf.certificatePem + further.certificatePem,
                               {leaf.certificate, further.certificate}}}) {
        for (const auto protocol : {QSsl::TlsV1_2, QSsl::TlsV1_3}) {
            // Each round needs a server with its own identity, as the fixture's already listens
            // with another. It is declared before the socket, so the socket is destroyed first.
            HttpsServer own{&answer};
            own.listen(leaf.keyPem, c.pem, QHostAddress::LocalHost, 0);
            QSslSocket socket;
            QSslConfiguration configuration = socket.sslConfiguration();
            configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
            configuration.setProtocol(protocol);
            socket.setSslConfiguration(configuration);
            socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), own.port());
            ASSERT_TRUE(test::runLoopUntil(
                [&] { return socket.isEncrypted() || socket.state() == QAbstractSocket::UnconnectedState; },
                5s))
                << c.name;
            ASSERT_TRUE(socket.isEncrypted()) << c.name;
            // Qt's list starts with the peer's own certificate, so the lone leaf gives one entry
            // and the longer text two. Comparing whole lists checks order and number as well.
            EXPECT_EQ(socket.peerCertificateChain(), c.expected) << c.name << ", " << int(protocol);
        }
    }
}

TEST_F(TlsLayerTest, AnAnswerLargerThanTheSocketTakesArrivesWhole) {
    test::TlsTestClient client;
    ASSERT_TRUE(client.connectTo(server.port()));
    client.send(rawRequest("GET", "/big"));
    auto response = client.readResponse(false, 10s);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    // 4194304 bytes, which fits within the 16777216 that readResponse() accepts as a body.
    EXPECT_EQ(response->body.size(), 4 * 1024 * 1024);
    // rawRequest() asks for "Connection: close" unless told otherwise, so the server is expected
    // to end the connection after the answer.
    EXPECT_TRUE(client.waitClosed());
    // Polled, because the client can see the close before the server has taken the connection off
    // its count.
    EXPECT_TRUE(test::runLoopUntil([&] { return server.openConnectionCount() == 0; }, 2s));
}

TEST_F(TlsLayerTest, AClientThatIsNotTlsIsDroppedAndOthersAreServed) {
    QTcpSocket plain;
    plain.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(test::runLoopUntil([&] { return plain.state() == QAbstractSocket::ConnectedState; }, 2s));
    // The TCP connection stands at this point; these bytes arrive where the server expects the
    // start of a TLS handshake.
    plain.write("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_TRUE(test::runLoopUntil([&] { return plain.state() == QAbstractSocket::UnconnectedState; }, 3s));
    // A new TLS connection to the same server shows that the failed handshake ended only its own
    // connection.
    auto response = test::exchange(server.port(), rawRequest("GET", "/after"));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->body, "/after");
}

} // namespace
} // namespace tavrimex
