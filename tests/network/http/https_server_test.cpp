/*
 * Runs an HTTPS server on a loopback port and talks to it over real sockets, checking both what
 * the client reads and what reached the handler. The handler is an echo that records its calls in
 * a struct shared with the fixture, so a test can tell a request refused by the server from one
 * the handler answered. Setup starts a server with default limits; tests that need tighter ones
 * destroy it and start another, which changes the port. Effects that show up later, such as closed
 * connections, are awaited by running the event loop up to a time limit.
 */
#include "network/http/https_exchange.h"
#include "network/http/https_server.h"

#include "async_test.h"
#include "test_certificate.h"
#include "tls_test_client.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace tavrimex {
namespace {

using namespace std::chrono_literals;
using test::exchange;
using test::rawRequest;
using test::RawResponse;
using test::TlsTestClient;

// What the handler saw, for the assertions.
struct Seen {
    int requests = 0;
    HttpRequest last;
    // Adds up over the whole test, so after a second answered request the expected value is 2.
    int afterSentRuns = 0;
};

// Echoes what it was given; "/slow" answers after a delay; "/throw" fails.
class Echo : public QObject {
public:
    explicit Echo(Seen* seen) : m_seen(seen) {}

    // Counts and stores the request before any branch, so slow and failing ones are recorded too.
    // The request is taken by value, which keeps it alive in the coroutine across the wait below.
    QCoro::Task<HttpResponse> handle(HttpRequest request) {
        ++m_seen->requests;
        m_seen->last = request;
        if (request.path == "/throw") {
            throw std::runtime_error("handler failed");
        }
        if (request.path == "/slow") {
            co_await QCoro::sleepFor(300ms);
        }
        // An absent body is not an empty one: absent gives 413, empty echoes the decoded path, and
        // anything else comes back unchanged.
        if (!request.body) {
            co_return plainTextResponse(413, "too large");
        }
        HttpResponse response =
            plainTextResponse(200, request.body->isEmpty() ? request.path.toUtf8() : *request.body);
        // The callback copies the pointer so that it does not depend on this Echo. It is set only
        // on this path, so the 413 and the throwing route leave the counter alone.
        Seen* seen = m_seen;
        response.afterSent = [seen] { ++seen->afterSentRuns; };
        co_return response;
    }

private:
    // Not owned; it has to outlive this object and the callbacks handed out with responses.
    Seen* m_seen;
};

class HttpsServerTest : public ::testing::Test {
protected:
    // Asks for port 0, so the system picks a free one, and reads it back for the clients. To
    // restart, reset the server first: the assignment builds the new one before it destroys the
    // old.
    void start(HttpServerLimits limits = {}) {
        server = std::make_unique<HttpsServer>([this](HttpRequest r) { return echo.handle(std::move(r)); },
                                               limits);
        const auto& identity = test::testCertificate(QStringLiteral("server"));
        server->listen(identity.keyPem, identity.certificatePem, QHostAddress::LocalHost, 0);
        port = server->port();
    }
    void SetUp() override { start(); }

    // The order of these members matters. They are destroyed in reverse, so the server goes first,
    // then the echo its handler calls, then the record the echo points to.
    Seen seen;
    Echo echo{&seen};
    std::unique_ptr<HttpsServer> server;
    quint16 port = 0;
};

TEST_F(HttpsServerTest, DecodesPathAndQueryAndReportsTheClientCertificate) {
    const auto& client = test::testCertificate(QStringLiteral("client"));
    // The path's %20 must arrive as a space and the query's %2B as a plus sign. A bare "announce"
    // is present with an empty value, while "port", never sent, has no value at all.
    auto response =
        exchange(port, rawRequest("GET", "/kestro/remote/a%20b?deviceId=x%2By&announce"), &client);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, "/kestro/remote/a b");
    EXPECT_EQ(seen.last.method, "GET");
    EXPECT_EQ(seen.last.queryValue("deviceId"), "x+y");
    EXPECT_EQ(seen.last.queryValue("announce"), "");
    EXPECT_FALSE(seen.last.queryValue("port").has_value());
    EXPECT_EQ(seen.last.peerFingerprint, client.fingerprint);
    EXPECT_EQ(seen.last.remoteAddressText(), "127.0.0.1");
    EXPECT_TRUE(seen.last.isLoopback());

    // This client shows no certificate and is still served; the fingerprint of the previous
    // request must not linger.
    ASSERT_TRUE(exchange(port, rawRequest("GET", "/x")));
    EXPECT_FALSE(seen.last.peerFingerprint.has_value());
}

TEST_F(HttpsServerTest, KeepsTheConnectionForPipelinedRequests) {
    TlsTestClient client;
    ASSERT_TRUE(client.connectTo(port));
    // Both requests leave in one send, so the second may be buffered while the first is being
    // answered; the answers must still come in order.
    client.send(rawRequest("GET", "/one", std::nullopt, true) +
                rawRequest("GET", "/two", std::nullopt, true));
    auto first = client.readResponse();
    auto second = client.readResponse();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->body, "/one");
    EXPECT_EQ(second->body, "/two");
    EXPECT_TRUE(client.isConnected());
    client.send(rawRequest("GET", "/three"));
    auto third = client.readResponse();
    ASSERT_TRUE(third);
    EXPECT_EQ(third->body, "/three");
    EXPECT_TRUE(client.waitClosed());
}

TEST_F(HttpsServerTest, HeadDropsTheBodyAndSaysLengthZero) {
    // The echo would answer with the 19 characters of the path, so an empty body shows that the
    // server dropped it.
    auto response = exchange(port, rawRequest("HEAD", "/kestro/remote/info"), nullptr, true);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_TRUE(response->body.isEmpty());
    EXPECT_EQ(response->headers.value("content-length"), "0");
    EXPECT_EQ(seen.last.method, "HEAD");
}

QByteArray chunked(const QByteArray& target, const QByteArray& body) {
    QByteArray request =
        "POST " + target + " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    // Splits the body into chunks of 4000 bytes: 65536 bytes become sixteen of size fa0 and a last
    // one of 600. An empty body leaves just the closing zero chunk.
    for (qsizetype at = 0; at < body.size(); at += 4000) {
        const QByteArray piece = body.mid(at, 4000);
        request += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    return request + "0\r\n\r\n";
}

TEST_F(HttpsServerTest, BodyLimitHoldsWithAndWithoutADeclaredLength) {
    struct Case {
        const char* name;
        qsizetype size;
        bool chunkedEncoding;
        int status;
    };
    // Each pair sits one byte either side of the limit. In the chunked cases no chunk comes near
    // it, so only the running total can trip it.
    for (const Case& c :
         {Case{"declared, at the limit", 65536, false, 200}, Case{"declared, one over", 65537, false, 413},
          Case{"chunked, at the limit", 65536, true, 200}, Case{"chunked, one over", 65537, true, 413}}) {
        const QByteArray body(c.size, 'a');
        auto response =
            exchange(port, c.chunkedEncoding ? chunked("/p", body) : rawRequest("POST", "/p", body));
        ASSERT_TRUE(response) << c.name;
        EXPECT_EQ(response->status, c.status) << c.name;
        if (c.status == 200) {
            EXPECT_EQ(response->body.size(), c.size) << c.name;
        }
    }
}

TEST_F(HttpsServerTest, OversizedHeadersAndGarbageAreRefusedAndClosed) {
    TlsTestClient big;
    ASSERT_TRUE(big.connectTo(port));
    big.send("GET / HTTP/1.1\r\nHost: x\r\nX-Fill: " + QByteArray(9000, 'x') + "\r\n\r\n");
    auto response = big.readResponse();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 431);
    EXPECT_TRUE(big.waitClosed());

    auto garbage = exchange(port, "NOT HTTP AT ALL\r\n\r\n");
    ASSERT_TRUE(garbage);
    EXPECT_EQ(garbage->status, 400);
    // Neither the oversized header nor the garbage reached the handler.
    EXPECT_EQ(seen.requests, 0);
}

TEST_F(HttpsServerTest, HandlerFailureIsA500AndServingGoesOn) {
    auto failed = exchange(port, rawRequest("GET", "/throw"));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 500);
    // The client gets a generic text; the exception's own message, "handler failed", stays out of
    // the answer.
    EXPECT_EQ(failed->body, "Internal Server Error");
    EXPECT_TRUE(failed->headers.value("content-type").startsWith("text/plain"));
    auto next = exchange(port, rawRequest("GET", "/fine"));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->status, 200);
}

TEST_F(HttpsServerTest, AfterSentRunsOnceTheAnswerIsOutOrTheClientIsGone) {
    auto response = exchange(port, rawRequest("GET", "/x"));
    ASSERT_TRUE(response);
    // The client can have the whole answer before the server runs the callback, so the count is
    // awaited, not checked at once.
    EXPECT_TRUE(test::runLoopUntil([&] { return seen.afterSentRuns == 1; }, 2s));

    TlsTestClient leaving;
    ASSERT_TRUE(leaving.connectTo(port));
    leaving.send(rawRequest("GET", "/slow"));
    // Leaves only once the handler holds the request. It is then in its 300 ms delay, so the
    // client is gone before there is an answer to send.
    ASSERT_TRUE(test::runLoopUntil([&] { return seen.requests == 2; }, 2s));
    leaving.abort();
    // The route's follow-up still runs although nobody reads the answer.
    EXPECT_TRUE(test::runLoopUntil([&] { return seen.afterSentRuns == 2; }, 3s));
}

TEST_F(HttpsServerTest, SlowRequestsAndSilentHandshakesAreClosedWithoutDisturbingOthers) {
    server.reset();
    start(HttpServerLimits{8, 300ms, 300ms});
    TlsTestClient slow;
    ASSERT_TRUE(slow.connectTo(port));
    // The blank line that ends the header is never sent, so this request stays incomplete.
    slow.send("GET /never-ends HTTP/1.1\r\nHost: x\r\n");
    QTcpSocket silent;
    // A plain TCP socket: it connects but never begins the TLS handshake.
    silent.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(test::runLoopUntil([&] { return silent.state() == QAbstractSocket::ConnectedState; }, 2s));

    auto other = exchange(port, rawRequest("GET", "/other"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 200);

    EXPECT_TRUE(slow.waitClosed(3s));
    EXPECT_TRUE(test::runLoopUntil([&] { return silent.state() == QAbstractSocket::UnconnectedState; }, 3s));
    // Only "/other" got as far as the handler.
    EXPECT_EQ(seen.requests, 1);
    EXPECT_TRUE(test::runLoopUntil([&] { return server->openConnectionCount() == 0; }, 2s));
}

TEST_F(HttpsServerTest, ConnectionsOverTheCapAreClosedAtOnce) {
    server.reset();
    // Room for two connections, with time limits long enough that neither should expire and free a
    // place during the test.
    start(HttpServerLimits{2, 5s, 5s});
    TlsTestClient first;
    TlsTestClient second;
    ASSERT_TRUE(first.connectTo(port));
    ASSERT_TRUE(second.connectTo(port));
    ASSERT_TRUE(test::runLoopUntil([&] { return server->openConnectionCount() == 2; }, 2s));
    // Both have begun a request, so neither is idle and closed to make room.
    first.send("GET /first HTTP/1.1\r\n");
    second.send("GET /second HTTP/1.1\r\n");
    // Gives the server time to read the partial requests; the connection count would not show that
    // it has.
    test::runLoopFor(100ms);
    TlsTestClient third;
    EXPECT_FALSE(third.connectTo(port, 2s));
    // The two admitted connections still work.
    first.send("Host: localhost\r\nConnection: close\r\n\r\n");
    auto answer = first.readResponse();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "/first");
    EXPECT_TRUE(first.waitClosed());
    // Waits for the first connection's place to be given back, as the next client would otherwise
    // meet the cap again.
    ASSERT_TRUE(test::runLoopUntil([&] { return server->openConnectionCount() == 1; }, 2s));
    auto fresh = exchange(port, rawRequest("GET", "/fresh"));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->status, 200);
    // The new client took the free place, not that of the request still under way.
    EXPECT_TRUE(second.isConnected());
}

TEST_F(HttpsServerTest, CloseAbortsOpenConnectionsAndStopsListening) {
    TlsTestClient idle;
    // Connected without sending a request, so closing the server has to end an open connection as
    // well as turn away new ones.
    ASSERT_TRUE(idle.connectTo(port));
    ASSERT_TRUE(test::runLoopUntil([&] { return server->openConnectionCount() == 1; }, 2s));
    server->close();
    EXPECT_FALSE(server->isListening());
    EXPECT_TRUE(idle.waitClosed(2s));
    TlsTestClient late;
    EXPECT_FALSE(late.connectTo(port, 2s));
}

// Regression: once the process ran out of descriptors, accepting failed and stopped for good
// (the listener paused itself on the error); it now waits a moment and goes on.
TEST_F(HttpsServerTest, AcceptingGoesOnOnceDescriptorsAreFreeAgain) {
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
    rlimit low = original;
    // Lowers only the soft limit, which can be raised again afterwards; a small value also keeps
    // the number of files to open low.
    low.rlim_cur = std::min<rlim_t>(original.rlim_cur, 512);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> held;
    // Opens files until the process has no descriptor left. Those already open count towards the
    // limit too, so opening fails before 512 are held.
    for (int fd; held.size() < 512 && (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
        held.push_back(fd);
    }
    // One place for the client's own socket; the server finds none for its side.
    ASSERT_FALSE(held.empty());
    ::close(held.back());
    held.pop_back();
    // A bare socket uses exactly the one free descriptor. The kernel completes the connection from
    // the listen queue, so connecting works although the server has not accepted it.
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        client >= 0 && ::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    test::runLoopUntil([] { return false; }, 300ms); // the server tries, and cannot accept
    // Kept in a variable and checked only after the descriptors and the limit are restored, since
    // a failed assertion returns from the test at once.
    const int acceptedWhileFull = server->openConnectionCount();
    for (const int fd : held) {
        ::close(fd);
    }
    ::setrlimit(RLIMIT_NOFILE, &original);
    ASSERT_TRUE(connected);
    EXPECT_EQ(acceptedWhileFull, 0);
    // The connection that waited in the queue is now accepted without the client trying again.
    EXPECT_TRUE(test::runLoopUntil([&] { return server->openConnectionCount() == 1; }, 2s));
    ::close(client);
    const auto response = exchange(port, rawRequest("GET", "/after"));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->body, "/after");
}

TEST_F(HttpsServerTest, RefusesAnIdentityTheTlsLayerCannotUse) {
    HttpsServer broken([this](HttpRequest r) { return echo.handle(std::move(r)); });
    EXPECT_THROW(broken.listen("not a key", "not a certificate", QHostAddress::LocalHost, 0),
                 HttpServerError);
    const auto& identity = test::testCertificate(QStringLiteral("server"));
    // Here the identity is good but the port is already held by the fixture's server; the error
    // type is the same as for a bad key.
    HttpsServer clash([this](HttpRequest r) { return echo.handle(std::move(r)); });
    EXPECT_THROW(clash.listen(identity.keyPem, identity.certificatePem, QHostAddress::LocalHost, port),
                 HttpServerError);
}

TEST_F(HttpsServerTest, ExchangeClientReadsOneAnswer) {
    auto result =
        test::runTask(httpsExchange(QStringLiteral("127.0.0.1"), port, buildHttpRequest("GET", "/probe")));
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, "/probe");
    // With the listener gone, the same exchange must end in an exception, not in an empty result.
    server->close();
    EXPECT_THROW(
        test::runTask(httpsExchange(QStringLiteral("127.0.0.1"), port, buildHttpRequest("GET", "/probe"),
                                    HttpsExchangeOptions{500ms, {}, {}, false})),
        HttpsExchangeError);
}

} // namespace
} // namespace tavrimex
