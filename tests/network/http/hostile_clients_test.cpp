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

QHostAddress otherHost(int n) {
    return QHostAddress(QStringLiteral("127.0.0.%1").arg(10 + n));
}

// A plain TCP connection that never starts TLS.
std::unique_ptr<QTcpSocket> openTcp(quint16 port, const QHostAddress& from) {
    auto socket = std::make_unique<QTcpSocket>();
    socket->bind(from);
    socket->connectToHost(QHostAddress::LocalHost, port);
    // A connection the server refuses may be reset before it reads as connected here.
    test::runLoopUntil(
        [&] {
            return socket->state() == QAbstractSocket::ConnectedState ||
                   socket->state() == QAbstractSocket::UnconnectedState;
        },
        2s);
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

// What one attacking address keeps open against the server.
class Attacker {
public:
    enum class Kind { idleTcp, idleTls, slowloris };

    Attacker(Kind kind, quint16 port, const QHostAddress& from, int count) : m_kind(kind) {
        for (int i = 0; i < count; ++i) {
            if (kind == Kind::idleTcp) {
                m_tcp.push_back(openTcp(port, from));
                continue;
            }
            auto client = std::make_unique<TlsTestClient>();
            if (client->connectTo(port, 2s, from) && kind == Kind::slowloris) {
                client->send("G");
            }
            m_tls.push_back(std::move(client));
        }
        // One more byte of a never-ending request a second from every slow connection.
        QObject::connect(&m_drip, &QTimer::timeout, [this] {
            for (auto& client : m_tls) {
                client->send("E");
            }
        });
        if (kind == Kind::slowloris) {
            m_drip.start(1s);
        }
    }

    int stillOpen() const {
        int open = 0;
        for (const auto& socket : m_tcp) {
            open += socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
        }
        for (const auto& client : m_tls) {
            open += client->isConnected() ? 1 : 0;
        }
        return open;
    }

private:
    Kind m_kind;
    std::vector<std::unique_ptr<QTcpSocket>> m_tcp;
    std::vector<std::unique_ptr<TlsTestClient>> m_tls;
    QTimer m_drip;
};

// Regression: one host holding every connection slot (the whole cap) shut every other host out.
TEST_F(HostileClientsTest, OneAddressHoldingEverySlotDoesNotShutOutAnother) {
    struct Case {
        const char* name;
        Attacker::Kind kind;
    };
    for (const Case& c :
         {Case{"idle TCP", Attacker::Kind::idleTcp}, Case{"idle TLS", Attacker::Kind::idleTls},
          Case{"one byte a second", Attacker::Kind::slowloris}}) {
        // Time-outs long enough that only the caps can make room.
        start(HttpServerLimits{16, 10s, 10s});
        Attacker attacker(c.kind, port, kAttacker, 16);
        expectPeerServed(c.name);
        EXPECT_LE(attacker.stillOpen(), kMaxConnectionsPerAddress) << c.name;
        server.reset();
    }
}

// Regression: a few addresses holding their own cap each filled the whole server between them
// (with requests begun and never finished), and every other host was refused.
TEST_F(HostileClientsTest, ManyAttackingAddressesDoNotShutOutAnother) {
    struct Case {
        const char* name;
        Attacker::Kind kind;
    };
    for (const Case& c :
         {Case{"idle TCP", Attacker::Kind::idleTcp}, Case{"idle TLS", Attacker::Kind::idleTls},
          Case{"one byte a second", Attacker::Kind::slowloris}}) {
        for (const int addresses : {4, 8}) {
            // Only the caps can make room: no time-out runs out during the test.
            HttpServerLimits limits{16, 10s, 10s, 4};
            limits.firstByteTimeout = 10s;
            start(limits);
            std::vector<std::unique_ptr<Attacker>> attackers;
            for (int a = 0; a < addresses; ++a) {
                attackers.push_back(std::make_unique<Attacker>(c.kind, port, otherHost(a), 4));
            }
            ASSERT_TRUE(test::runLoopUntil([&] { return server->openConnectionCount() == 16; }, 5s))
                << c.name << ", " << addresses << " addresses: " << server->openConnectionCount() << " open";
            expectPeerServed(c.name);
            server.reset();
        }
    }
}

// Regression: at the total cap only idle connections made room, so as many addresses as the
// server has places, each with one request begun and never finished, shut every other host
// out until their requests timed out, and they began anew in time.
TEST_F(HostileClientsTest, AddressesWithOneUnfinishedRequestEachDoNotShutOutAnother) {
    HttpServerLimits limits{16, 10s, 10s, 4};
    limits.firstByteTimeout = 10s;
    limits.stalledRequestAge = 300ms;
    start(limits);
    std::vector<std::unique_ptr<TlsTestClient>> attackers;
    for (int a = 0; a < 16; ++a) {
        attackers.push_back(std::make_unique<TlsTestClient>());
        ASSERT_TRUE(attackers.back()->connectTo(port, 2s, otherHost(a)));
        attackers.back()->send("GET /kestro/remote/info HTTP/1.1\r\nHost: x\r\nX-Pad: ");
    }
    ASSERT_TRUE(test::runLoopUntil([&] { return server->openConnectionCount() == 16; }, 5s));
    test::runLoopFor(limits.stalledRequestAge);
    expectPeerServed("16 addresses with one request begun each");
    // The oldest unfinished requests made room; the others are still open.
    int open = 0;
    for (const auto& client : attackers) {
        open += client->isConnected() ? 1 : 0;
    }
    EXPECT_GE(open, 13);
}

TEST_F(HostileClientsTest, ConnectionsThatNeverSpeakAreDroppedLongBeforeTheRequestTimeOut) {
    start(HttpServerLimits{16, 10s, 10s});
    Attacker silentTcp(Attacker::Kind::idleTcp, port, kAttacker, 2);
    Attacker silentTls(Attacker::Kind::idleTls, port, kAttacker, 2);
    Attacker slow(Attacker::Kind::slowloris, port, otherHost(1), 2);
    ASSERT_EQ(silentTls.stillOpen(), 2);
    const auto margin = kFirstByteTimeout + 2s;
    EXPECT_TRUE(
        test::runLoopUntil([&] { return silentTcp.stillOpen() + silentTls.stillOpen() == 0; }, margin));
    // A request that has begun is bounded by the request time-out instead.
    EXPECT_EQ(slow.stillOpen(), 2);
}

TEST_F(HostileClientsTest, AtTheCapTheOldestIdleConnectionMakesRoom) {
    HttpServerLimits limits{4, 10s, 10s};
    limits.evictionGrace = 0ms;
    start(limits);
    std::vector<std::unique_ptr<TlsTestClient>> idle;
    for (int i = 0; i < 4; ++i) {
        idle.push_back(std::make_unique<TlsTestClient>());
        ASSERT_TRUE(idle.back()->connectTo(port, 2s, otherHost(i)));
        // Keep their ages apart.
        test::runLoopFor(20ms);
    }
    ASSERT_TRUE(test::runLoopUntil([&] { return server->openConnectionCount() == 4; }, 2s));
    expectPeerServed("idle connections from four hosts", 1);
    EXPECT_TRUE(idle[0]->waitClosed(2s));
    for (int i = 1; i < 4; ++i) {
        EXPECT_TRUE(idle[i]->isConnected()) << i;
    }

    // Connections in the middle of a request are never closed to make room.
    for (int i = 1; i < 4; ++i) {
        idle[i]->send("GET /begun HTTP/1.1\r\n");
    }
    TlsTestClient busyOne;
    ASSERT_TRUE(busyOne.connectTo(port, 2s, otherHost(5)));
    busyOne.send("GET /begun HTTP/1.1\r\n");
    test::runLoopFor(100ms);
    ASSERT_EQ(server->openConnectionCount(), 4);
    EXPECT_FALSE(test::exchangeFrom(kPeer, port, rawRequest("GET", "/refused"), 1s));
    for (int i = 1; i < 4; ++i) {
        EXPECT_TRUE(idle[i]->isConnected()) << i;
    }
    EXPECT_TRUE(busyOne.isConnected());
}

// Many peers connecting within a moment (all answering one announcement): a newcomer must not
// close connections that are still in their handshake, or none of them would finish.
TEST_F(HostileClientsTest, AtTheCapConnectionsYoungerThanTheGraceAreNotClosedForANewcomer) {
    HttpServerLimits limits{4, 10s, 10s};
    limits.evictionGrace = 10s;
    start(limits);
    std::vector<std::unique_ptr<TlsTestClient>> young;
    for (int i = 0; i < 4; ++i) {
        young.push_back(std::make_unique<TlsTestClient>());
        ASSERT_TRUE(young.back()->connectTo(port, 2s, otherHost(i)));
    }
    ASSERT_TRUE(test::runLoopUntil([&] { return server->openConnectionCount() == 4; }, 2s));
    EXPECT_FALSE(test::exchangeFrom(kPeer, port, rawRequest("GET", "/refused"), 1s));
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(young[i]->isConnected()) << i;
    }
}

TEST_F(HostileClientsTest, AtItsOwnCapAnAddressGivesUpOnlyItsOwnOldestIdleConnection) {
    HttpServerLimits limits{16, 10s, 10s};
    limits.evictionGrace = 0ms;
    start(limits);
    TlsTestClient other;
    ASSERT_TRUE(other.connectTo(port, 2s, otherHost(1)));
    std::vector<std::unique_ptr<TlsTestClient>> own;
    for (int i = 0; i < kMaxConnectionsPerAddress; ++i) {
        own.push_back(std::make_unique<TlsTestClient>());
        ASSERT_TRUE(own.back()->connectTo(port, 2s, kPeer));
        test::runLoopFor(20ms);
        if (i > 0) {
            own.back()->send("GET /begun HTTP/1.1\r\n");
        }
    }
    ASSERT_TRUE(test::runLoopUntil(
        [&] { return server->openConnectionCount() == kMaxConnectionsPerAddress + 1; }, 2s));
    // The address's only idle connection gives way; the other host's older idle one stays.
    expectPeerServed("one idle connection of its own", 1);
    EXPECT_TRUE(own[0]->waitClosed(2s));
    EXPECT_TRUE(other.isConnected());
    // With all of its connections busy, the address is refused.
    own[0] = std::make_unique<TlsTestClient>();
    ASSERT_TRUE(own[0]->connectTo(port, 2s, kPeer));
    own[0]->send("GET /begun HTTP/1.1\r\n");
    test::runLoopFor(100ms);
    EXPECT_FALSE(test::exchangeFrom(kPeer, port, rawRequest("GET", "/refused"), 1s));
    EXPECT_TRUE(other.isConnected());
    for (const auto& client : own) {
        EXPECT_TRUE(client->isConnected());
    }
}

} // namespace
} // namespace tavrimex
