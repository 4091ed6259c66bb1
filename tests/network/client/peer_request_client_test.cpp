/*
 * Drives the request client against a real TLS server on the loopback address and checks what a
 * caller gets back: an answer, or a PeerRequestFailure that says how far the request came. A
 * request goes through connecting, the handshake with its certificate check, sending and
 * receiving, and the tests stop it at each of these stages. The client and the tests share one
 * certificate registry, whose clock the tests move to let pins expire. The server's counts of
 * connections and requests show whether a connection was reused and whether a refused request ever
 * reached it.
 */
#include "network/client/peer_request_client.h"
#include "network/client/peer_url.h"
#include "network/client/request_errors.h"

#include "async_test.h"
#include "test_certificate.h"
#include "test_tls_server.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

using namespace tavrimex;
using namespace std::chrono_literals;
using tavrimex::test::ReceivedRequest;
using tavrimex::test::ServerReply;
using tavrimex::test::TestTlsServer;

namespace {

// Three names give three certificates, so a test can tell the client's from the server's and swap
// one server certificate for the other.
const test::TestCertificate& clientCertificate() {
    return test::testCertificate(QStringLiteral("tavrimex-client"));
}
const test::TestCertificate& serverA() {
    return test::testCertificate(QStringLiteral("tavrimex-server-a"));
}
const test::TestCertificate& serverB() {
    return test::testCertificate(QStringLiteral("tavrimex-server-b"));
}

PeerClientIdentity clientIdentity() {
    return {clientCertificate().key, clientCertificate().certificate};
}

// Runs a request that must fail and gives its failure.
PeerRequestFailure failureOf(QCoro::Task<PeerAnswer> task, std::chrono::milliseconds limit = 10s) {
    // runTask passes on what the task throws. Just this type is caught; another exception leaves
    // the helper and fails the test. The limit bounds the wait and is separate from the client's
    // own timeouts.
    try {
        test::runTask(std::move(task), limit);
    } catch (const PeerRequestFailure& failure) {
        return failure;
    }
    ADD_FAILURE() << "the request did not fail";
    return PeerRequestFailure(PeerRequestFailureKind::otherFailure, QStringLiteral("no failure"));
}

class PeerRequestClientTest : public ::testing::Test {
protected:
    // A test that sets no handler gets this plain JSON answer to each request. The server starts
    // out with certificate A.
    void SetUp() override {
        server = std::make_unique<TestTlsServer>(serverA().key, serverA().certificate);
        server->setHandler([](const ReceivedRequest&) { return ServerReply::json(200, R"({"ok":true})"); });
    }

    // The first limit covers connecting and sending, as the tests with a silent and a paused
    // server show; the second covers waiting for the answer, and no value there means waiting
    // without a limit. The short defaults keep a failing test from hanging.
    std::unique_ptr<PeerRequestClient> makeClient(std::chrono::milliseconds timeout = 2s,
                                                  std::optional<std::chrono::milliseconds> receive = 2s,
                                                  PeerHttpClientOptions options = {}) {
        return std::make_unique<PeerRequestClient>(timeout, clientIdentity(), registry, receive, options);
    }

    // The port is asked of the running server at each call, so no fixed port has to be free.
    QUrl url(const QString& path = QStringLiteral("/kestro/remote/info")) const {
        return peerUrl(path, QStringLiteral("127.0.0.1"), server->port());
    }

    // Read once from the real clock and then moved just by the tests. The registry reads it
    // through the fixture, so it is declared before the registry and outlives it.
    QDateTime now = QDateTime::currentDateTimeUtc();
    std::shared_ptr<PeerCertificateRegistry> registry =
        std::make_shared<PeerCertificateRegistry>([this] { return now; });
    std::unique_ptr<TestTlsServer> server;
};

TEST_F(PeerRequestClientTest, GetAndPostOverTlsWithTheClientCertificate) {
    auto client = makeClient();
    // A POST gets its own body back, which lets the test compare what was sent with what arrived.
    server->setHandler([](const ReceivedRequest& request) {
        if (request.method == "POST") {
            return ServerReply::json(200, request.body);
        }
        return ServerReply::json(200, R"({"displayOn":true})");
    });
    const PeerAnswer got = test::runTask(
        client->get(peerUrl(QStringLiteral("/kestro/remote/display"), QStringLiteral("127.0.0.1"),
                            server->port(), {{QStringLiteral("pairId"), QStringLiteral("a b&c")}})));
    EXPECT_EQ(got.status, 200);
    ASSERT_TRUE(got.isJsonObject());
    EXPECT_TRUE((*got.json)["displayOn"].get<bool>());
    EXPECT_EQ(got.peerFingerprint, serverA().fingerprint);
    ASSERT_EQ(server->requests().size(), 1);
    // The space and the & stay inside the one query value on the wire; a bare & would have begun a
    // second parameter.
    EXPECT_EQ(server->requests()[0].target, QByteArray("/kestro/remote/display?pairId=a%20b%26c"));
    // The server saw the client's certificate, so both sides proved who they are in the handshake.
    EXPECT_EQ(server->lastClientFingerprint(), clientCertificate().fingerprint);
    EXPECT_EQ(registry->observedFingerprint(QStringLiteral("127.0.0.1"), server->port()),
              serverA().fingerprint);

    Json body = {{"pairId", "0123"}, {"action", "lock"}};
    // The expected fingerprint is given here and not in the first request, and the open
    // connection's certificate matches it.
    const PeerAnswer posted = test::runTask(
        client->postJson(url(QStringLiteral("/kestro/remote/power/lock")), body, serverA().fingerprint));
    EXPECT_EQ(*posted.json, body);
    EXPECT_EQ(server->requests()[1].contentType, QByteArray("application/json; charset=utf-8"));
    // Both requests went over one kept-alive connection.
    EXPECT_EQ(server->connectionsAccepted(), 1);
}

TEST_F(PeerRequestClientTest, EveryErrorAnswerIsABadStatusWithItsAnswer) {
    // One answer of the server with the word it is classified as and the text it is formatted to.
    struct Case {
        ServerReply reply;
        const char* word;
        const char* formatted;
    };
    // The status alone does not settle the word: 400 can be malformed, action-mismatch or
    // invalid-duration, depending on the message. A code in the body is put after the status, so
    // 409 with "invalid-state" gives "[409/invalid-state]", while a 409 without one is plain
    // "request-failed". A text answer is formatted with its body as the message.
    const Case cases[] = {
        {ServerReply::text(404, "Route not found"), "request-failed", "[404] Route not found"},
        {ServerReply::text(500, "Internal Server Error"), "server-error", "[500] Internal Server Error"},
        {ServerReply::json(412, R"({"message":"Self-discovered"})"), "request-failed",
         "[412] Self-discovered"},
        {ServerReply::json(429, R"({"message":"Too many requests"})"), "rate-limit",
         "[429] Too many requests"},
        {ServerReply::json(413, R"({"message":"Request body too large"})"), "request-failed",
         "[413] Request body too large"},
        {ServerReply::json(400, R"({"message":"Request body malformed"})"), "malformed",
         "[400] Request body malformed"},
        {ServerReply::json(405, R"({"message":"Not allowed"})"), "request-failed", "[405] Not allowed"},
        {ServerReply::json(409, R"({"message":"Blocked by another session"})"), "request-failed",
         "[409] Blocked by another session"},
        {ServerReply::json(403, R"({"message":"Pairing request declined"})"), "no-permission",
         "[403] Pairing request declined"},
        {ServerReply::json(401, R"({"message":"Unpaired devices"})"), "unpaired", "[401] Unpaired devices"},
        {ServerReply::json(403, R"({"message":"No permission for restart"})"), "no-permission",
         "[403] No permission for restart"},
        {ServerReply::json(400, R"({"message":"Power action mismatch"})"), "action-mismatch",
         "[400] Power action mismatch"},
        {ServerReply::json(429, R"({"message":"Too many power requests"})"), "rate-limit",
         "[429] Too many power requests"},
        {ServerReply::json(400, R"({"message":"Invalid keep-awake duration"})"), "invalid-duration",
         "[400] Invalid keep-awake duration"},
        {ServerReply::json(409, R"({"message":"Invalid keep-awake state","code":"invalid-state"})"),
         "invalid-state", "[409/invalid-state] Invalid keep-awake state"},
        {ServerReply::json(500, R"({"message":"Restart failed"})"), "server-error", "[500] Restart failed"},
        {ServerReply::json(501, R"({"message":"Logout is not supported on this platform"})"), "unsupported",
         "[501] Logout is not supported on this platform"},
    };
    auto client = makeClient();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formatted);
        // The handler refers to the row instead of copying it, which holds because the request
        // below has ended before the next row sets its own handler.
        server->setHandler([&](const ReceivedRequest&) { return c.reply; });
        const PeerRequestFailure failure = failureOf(client->postJson(url(), Json::object()));
        EXPECT_EQ(failure.kind(), PeerRequestFailureKind::badStatus);
        ASSERT_TRUE(failure.answer().has_value());
        EXPECT_EQ(failure.answer()->status, c.reply.status);
        EXPECT_EQ(classifyRequestError(failure).toStdString(), c.word);
        EXPECT_EQ(formatRequestError(failure).toStdString(), c.formatted);
    }
    // An error answer does not spoil the connection for the next request.
    EXPECT_EQ(server->connectionsAccepted(), 1);
}

// Listening on port 0 lets the system pick a free port. Closing the probe leaves a port where
// nothing listens, so the connection is refused at once and does not run into the timeout.
TEST_F(PeerRequestClientTest, RefusedConnectionIsConnectionFailed) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    auto client = makeClient();
    const PeerRequestFailure failure =
        failureOf(client->get(peerUrl(QStringLiteral("/x"), QStringLiteral("127.0.0.1"), closedPort)));
    EXPECT_EQ(failure.kind(), PeerRequestFailureKind::connectionFailed);
    // Nothing left the client, so the peer cannot have acted on the request.
    EXPECT_FALSE(failure.requestSent());
    EXPECT_EQ(classifyRequestError(failure), QStringLiteral("network-error"));
}

TEST_F(PeerRequestClientTest, HandshakeThatNeverCompletesIsConnectTimedOut) {
    // Accepts TCP but never speaks TLS, so the handshake waits until the connect limit.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    // 300 ms is the client's own limit; the 10 seconds of failureOf are just a backstop, and
    // ending there would not give this kind.
    auto client = makeClient(300ms);
    const PeerRequestFailure failure = failureOf(
        client->get(peerUrl(QStringLiteral("/x"), QStringLiteral("127.0.0.1"), silent.serverPort())));
    EXPECT_EQ(failure.kind(), PeerRequestFailureKind::connectTimedOut);
    EXPECT_EQ(classifyRequestError(failure), QStringLiteral("network-error"));
}

TEST_F(PeerRequestClientTest, AServerThatDoesNotSpeakTlsIsOtherFailure) {
    QTcpServer plain;
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&plain, &QTcpServer::newConnection, &plain, [&plain] {
        QTcpSocket* socket = plain.nextPendingConnection();
        // Written as soon as the connection is made, so the client reads plain text where it
        // expects the server's part of the handshake.
        socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
    });
    auto client = makeClient();
    const PeerRequestFailure failure = failureOf(
        client->get(peerUrl(QStringLiteral("/x"), QStringLiteral("127.0.0.1"), plain.serverPort())));
    // Two kinds are accepted here, and the name of the kind is printed if it is neither.
    EXPECT_TRUE(failure.kind() == PeerRequestFailureKind::otherFailure ||
                failure.kind() == PeerRequestFailureKind::connectionFailed)
        << peerRequestFailureKindName(failure.kind()).toStdString();
    // The plain bytes form a valid HTTP answer with status 400, but they came outside TLS and must
    // not be handed on as an answer.
    EXPECT_FALSE(failure.answer().has_value());
}

TEST_F(PeerRequestClientTest, NoAnswerIsReceiveTimedOutAndARequestLimitReplacesTheClients) {
    server->setHandler([](const ReceivedRequest&) { return ServerReply::hang(); });
    // The client would wait 10 s for an answer, the request allows 300 ms, and the test gives up
    // after 5 s. If the client's limit were used, the test's would run out first and the test
    // would fail.
    auto client = makeClient(2s, 10s);
    const PeerRequestFailure failure = failureOf(client->get(url(), std::nullopt, 300ms), 5s);
    EXPECT_EQ(failure.kind(), PeerRequestFailureKind::receiveTimedOut);
    // Unlike a failed connection, the request was sent in full, so the peer may have acted on it
    // although no answer came.
    EXPECT_TRUE(failure.requestSent());
    EXPECT_EQ(classifyRequestError(failure), QStringLiteral("network-error"));
}

TEST_F(PeerRequestClientTest, WithoutReceiveLimitASlowAnswerStillArrives) {
    ServerReply slow = ServerReply::json(200, R"({"accepted":true})");
    slow.delayMs = 400;
    server->setHandler([slow](const ReceivedRequest&) { return slow; });
    // Built by the factory function and not by makeClient, because what is checked is that this
    // choice of timeout comes without a receive limit.
    auto commands = createPeerRequestClient(HttpClients::kCommandsTimeout, clientIdentity(), registry);
    EXPECT_FALSE(commands->receiveTimeout().has_value());
    const PeerAnswer answer = test::runTask(commands->postJson(url(), Json::object()));
    EXPECT_EQ(answer.status, 200);
}

TEST_F(PeerRequestClientTest, ConnectionClosedBeforeTheAnswerIsConnectionFailedAfterSending) {
    server->setHandler([](const ReceivedRequest&) { return ServerReply::close(); });
    auto client = makeClient();
    const PeerRequestFailure failure = failureOf(client->postJson(url(), Json::object()));
    // The kind is the same as for a refused connection; requestSent() is what tells the two apart.
    EXPECT_EQ(failure.kind(), PeerRequestFailureKind::connectionFailed);
    EXPECT_TRUE(failure.requestSent());
    // It was the first request of a new client, so the close cannot be blamed on an old idle
    // connection that the server had given up.
    EXPECT_FALSE(failure.connectionReused());
}

TEST_F(PeerRequestClientTest, ABodyThePeerDoesNotReadIsSendTimedOut) {
    // The server still completes the connection but takes no request bytes, so what the client
    // writes piles up in the buffers between them.
    server->setReadingPaused(true);
    auto client = makeClient(400ms);
    PeerRequest request;
    request.method = "POST";
    request.url = url();
    request.contentType = "application/octet-stream";
    // 16 MiB is meant to be far more than the socket buffers hold. A small body would vanish into
    // them, count as sent and end in a receive timeout instead.
    request.body = QByteArray(16 * 1024 * 1024, 'x');
    const PeerRequestFailure failure = failureOf(client->send(std::move(request)), 10s);
    EXPECT_EQ(failure.kind(), PeerRequestFailureKind::sendTimedOut);
    // A part of the body may have left, but the request as a whole did not.
    EXPECT_FALSE(failure.requestSent());
}

TEST_F(PeerRequestClientTest, APinnedFingerprintRefusesAnotherCertificate) {
    // The server shows A, so pinning B makes each handshake with it fail the check until A is
    // pinned too.
    registry->pinTlsFingerprint(serverB().fingerprint, QStringLiteral("127.0.0.1"), server->port());
    auto client = makeClient();
    const PeerRequestFailure failure = failureOf(client->get(url()));
    EXPECT_EQ(failure.kind(), PeerRequestFailureKind::otherFailure);
    // The kind is the general one, so this flag is how a caller recognises a refused certificate.
    EXPECT_TRUE(failure.certificateRefused());
    EXPECT_FALSE(failure.answer().has_value());
    EXPECT_EQ(classifyRequestError(failure), QStringLiteral("request-failed"));
    // The refusal comes before the request is written, so neither its path nor its body reached
    // the wrong peer.
    EXPECT_TRUE(server->requests().isEmpty());
    // The refused certificate is what the endpoint showed.
    EXPECT_EQ(registry->observedFingerprint(QStringLiteral("127.0.0.1"), server->port()),
              serverA().fingerprint);
    // The right pin lets it through.
    registry->pinTlsFingerprint(serverA().fingerprint.toUpper(), QStringLiteral("127.0.0.1"), server->port());
    EXPECT_EQ(test::runTask(client->get(url())).status, 200);
}

TEST_F(PeerRequestClientTest, AnExpectedFingerprintIsCheckedOnEveryRequestOfAReusedConnection) {
    auto client = makeClient();
    EXPECT_EQ(test::runTask(client->get(url(), serverA().fingerprint)).status, 200);
    // The rest of the test depends on this one idle connection; without it the next request would
    // make a new handshake and show nothing about reuse.
    ASSERT_EQ(client->connections().idleConnectionCount(QStringLiteral("127.0.0.1"), server->port()), 1);

    // Same open connection, another expectation: refused before anything is sent.
    const PeerRequestFailure failure = failureOf(client->get(url(), serverB().fingerprint));
    EXPECT_TRUE(failure.certificateRefused());
    EXPECT_EQ(server->requests().size(), 1);
    EXPECT_EQ(server->connectionsAccepted(), 1);

    // A live pin of another certificate also applies to the open connection.
    registry->pinTlsFingerprint(serverB().fingerprint, QStringLiteral("127.0.0.1"), server->port());
    // The request names no fingerprint, so it is the pin alone that refuses it.
    EXPECT_TRUE(failureOf(client->get(url())).certificateRefused());
    // One second past the 120 a pin lasts. Just the registry's clock moves, so the open connection
    // does not age with it.
    now = now.addSecs(121);
    EXPECT_EQ(test::runTask(client->get(url(), serverA().fingerprint)).status, 200);
    // Still the first connection: the two refusals did not close it.
    EXPECT_EQ(server->connectionsAccepted(), 1);
}

TEST_F(PeerRequestClientTest, ACertificateChangeIsCaughtOnNewAndOnOpenConnections) {
    auto client = makeClient();
    EXPECT_EQ(test::runTask(client->get(url(), serverA().fingerprint)).status, 200);

    // The server now shows B on new connections; the open one still carries A.
    server->setCertificate(serverB().key, serverB().certificate);
    // B is now the server's certificate, yet the request is refused, because the open connection
    // was made with A. The client does not go and open a new one by itself, as the unchanged count
    // shows.
    EXPECT_TRUE(failureOf(client->get(url(), serverB().fingerprint)).certificateRefused());
    EXPECT_EQ(server->connectionsAccepted(), 1);

    // Once the open connection is gone, a new handshake meets B and refuses it for A.
    server->closeAllConnections();
    // The close reaches the client through the event loop. Until its count is 0, the next request
    // could still be given the dead connection.
    ASSERT_TRUE(test::runLoopUntil(
        [&] {
            return client->connections().connectionCount(QStringLiteral("127.0.0.1"), server->port()) == 0;
        },
        5s));
    const PeerRequestFailure refused = failureOf(client->get(url(), serverA().fingerprint));
    EXPECT_TRUE(refused.certificateRefused());
    EXPECT_EQ(registry->observedFingerprint(QStringLiteral("127.0.0.1"), server->port()),
              serverB().fingerprint);
    // The refused handshake does not stand in the way of the next request: with the right
    // expectation a connection to B is made.
    EXPECT_EQ(test::runTask(client->get(url(), serverB().fingerprint)).peerFingerprint,
              serverB().fingerprint);
}

TEST_F(PeerRequestClientTest, AnExpiredPinNoLongerRestrictsButTheExpectationStillDoes) {
    registry->pinTlsFingerprint(serverB().fingerprint, QStringLiteral("127.0.0.1"), server->port());
    // The pin was set at the start of the test, so 121 s later it has run out before the first
    // request is made.
    now = now.addSecs(121);
    auto client = makeClient();
    // No expectation: the expired pin is dropped and A is accepted.
    EXPECT_EQ(test::runTask(client->get(url())).status, 200);
    EXPECT_TRUE(registry->pinsAccept(serverA().fingerprint, QStringLiteral("127.0.0.1"), server->port()));
    // Known peer expected to be B: refused on the open connection and on a new one.
    EXPECT_TRUE(failureOf(client->get(url(), serverB().fingerprint)).certificateRefused());
    server->closeAllConnections();
    ASSERT_TRUE(test::runLoopUntil(
        [&] {
            return client->connections().connectionCount(QStringLiteral("127.0.0.1"), server->port()) == 0;
        },
        5s));
    // The same refusal as two steps above, now during a new handshake, so the expectation does not
    // depend on a connection being open.
    EXPECT_TRUE(failureOf(client->get(url(), serverB().fingerprint)).certificateRefused());
    // The one request is the first, made without an expectation; neither refused one reached the
    // server.
    EXPECT_EQ(server->requests().size(), 1);
}

TEST_F(PeerRequestClientTest, AtMostSixConnectionsPerHostAndIdleOnesClose) {
    ServerReply slow = ServerReply::json(200, "{}");
    // The delay keeps the requests in flight together. With instant answers fewer connections
    // might be enough and the limit would not be reached.
    slow.delayMs = 150;
    server->setHandler([slow](const ReceivedRequest&) { return slow; });
    PeerHttpClientOptions options;
    options.idleTimeout = 300ms;
    auto client = makeClient(2s, 5s, options);

    int done = 0;
    int maxOpen = 0;
    for (int i = 0; i < 9; ++i) {
        // A QCoro task starts at once and goes on after its returned object is dropped, so the
        // nine run side by side. The lambda takes parameters and captures nothing, because
        // captures live in the lambda object, which is gone at the end of the statement, while
        // parameters are kept with the coroutine. The client and the counter are references and
        // outlive the wait below.
        [](PeerRequestClient& c, QUrl u, int& counter) -> QCoro::Task<> {
            co_await c.get(u);
            ++counter;
        }(*client, url(), done);
    }
    ASSERT_TRUE(test::runLoopUntil(
        [&] {
            // The condition is run again and again while waiting, so it also serves to sample the
            // highest number of open connections.
            maxOpen = std::max(
                maxOpen, client->connections().connectionCount(QStringLiteral("127.0.0.1"), server->port()));
            return done == 9;
        },
        10s));
    EXPECT_EQ(maxOpen, 6);
    // Nine requests over six connections: three had to wait and were then sent over connections
    // already open.
    EXPECT_EQ(server->connectionsAccepted(), 6);
    EXPECT_EQ(client->connections().idleConnectionCount(QStringLiteral("127.0.0.1"), server->port()), 6);
    // All six are idle now, and with an idle timeout of 300 ms they must be gone well within the 3
    // s allowed.
    ASSERT_TRUE(test::runLoopUntil(
        [&] {
            return client->connections().connectionCount(QStringLiteral("127.0.0.1"), server->port()) == 0;
        },
        3s));
}

TEST_F(PeerRequestClientTest, ConnectionCloseAnswerIsNotReused) {
    ServerReply closing = ServerReply::json(200, "{}");
    // The server announces that it will close, so the connection must not go back among the idle
    // ones, although the answer itself was complete.
    closing.keepAlive = false;
    server->setHandler([closing](const ReceivedRequest&) { return closing; });
    auto client = makeClient();
    EXPECT_EQ(test::runTask(client->get(url())).status, 200);
    EXPECT_EQ(test::runTask(client->get(url())).status, 200);
    // One connection for each of the two requests.
    EXPECT_EQ(server->connectionsAccepted(), 2);
}

TEST_F(PeerRequestClientTest, InvalidUrlIsOtherFailure) {
    auto client = makeClient();
    // The scheme is http, while peerUrl builds https addresses. It ends as otherFailure, not as
    // the connectionFailed that a refused port gives.
    EXPECT_EQ(failureOf(client->get(QUrl(QStringLiteral("http://127.0.0.1:1/x")))).kind(),
              PeerRequestFailureKind::otherFailure);
}

} // namespace
