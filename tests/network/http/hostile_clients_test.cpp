// Hostile clients against the real HTTPS server over loopback: handshakes that die by a reset,
// connections that hold a slot without speaking, and one address trying to crowd out the rest.
// 127.0.0.1 plays the attacker and 127.0.0.2 (or further loopback addresses) other hosts.
#include "network/http/http_limits.h"
#include "network/http/https_server.h"

#include "async_test.h"
#include "test_certificate.h"
#include "tls_test_client.h"

#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <memory>
#include <vector>

namespace tavrimex {
namespace {

using namespace std::chrono_literals;
using test::rawRequest;
using test::TlsTestClient;

QCoro::Task<HttpResponse> answerWithPath(HttpRequest request) {
    co_return plainTextResponse(200, request.path.toUtf8());
}

const QHostAddress kAttacker(QStringLiteral("127.0.0.1"));
const QHostAddress kPeer(QStringLiteral("127.0.0.2"));

// A plain TCP connection that never starts TLS.
std::unique_ptr<QTcpSocket> openTcp(quint16 port, const QHostAddress& from) {
    auto socket = std::make_unique<QTcpSocket>();
    socket->bind(from);
    socket->connectToHost(QHostAddress::LocalHost, port);
    test::runLoopUntil([&] { return socket->state() == QAbstractSocket::ConnectedState; }, 2s);
    return socket;
}

// Closes with SO_LINGER 0, so the server sees a reset instead of an orderly close.
void resetConnection(QTcpSocket& socket) {
    const linger hard{1, 0};
    ::setsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    socket.abort();
}

class HostileClientsTest : public ::testing::Test {
protected:
    void start(HttpServerLimits limits) {
        server = std::make_unique<HttpsServer>(&answerWithPath, limits);
        const auto& identity = test::testCertificate(QStringLiteral("server"));
        server->listen(identity.keyPem, identity.certificatePem, QHostAddress::LocalHost, 0);
        port = server->port();
    }

    // The other host is answered within its own 2 s time-out, every time.
    void expectPeerServed(const char* what, int times = 3) {
        for (int i = 0; i < times; ++i) {
            auto answer = test::exchangeFrom(kPeer, port, rawRequest("GET", "/peer"), 2s);
            ASSERT_TRUE(answer) << what << ", attempt " << i;
            EXPECT_EQ(answer->status, 200) << what;
        }
    }

    std::unique_ptr<HttpsServer> server;
    quint16 port = 0;
};

// Regression: 64 handshakes that died by a reset paused accepting for good.
TEST_F(HostileClientsTest, HandshakesEndedByAResetDoNotStopAccepting) {
    start(HttpServerLimits{8, 5s, 5s});
    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        for (int i = 0; i < 8; ++i) {
            sockets.push_back(openTcp(port, kAttacker));
        }
        test::runLoopFor(500ms);
        for (auto& socket : sockets) {
            resetConnection(*socket);
        }
        // The server has seen every reset (the old fault let the count drop too, and then
        // accepted nothing more).
        ASSERT_TRUE(test::runLoopUntil([&] { return server->openConnectionCount() == 0; }, 2s));
        auto answer = test::exchangeFrom(kPeer, port, rawRequest("GET", "/after-resets"), 3s);
        ASSERT_TRUE(answer) << "round " << round;
        EXPECT_EQ(answer->status, 200);
    }
    EXPECT_TRUE(test::runLoopUntil([&] { return server->openConnectionCount() == 0; }, 2s));
}

} // namespace
} // namespace tavrimex
