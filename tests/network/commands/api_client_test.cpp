// The API client against a real peer server on loopback: discovery requests, status
// queries, pinning on new and reused connections, and every failure kind.
#include "commands_fixture.h"

#include "../client/test_tls_server.h"
#include "async_test.h"
#include "network/client/peer_url.h"
#include "network/client/request_errors.h"
#include "network/protocol/api_route.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace tavrimex::test;

namespace {

// The peer is declared first, so its server listens before the local side is built and is still
// running while the local side closes its connections, since members are destroyed in reverse
// order.
class ApiClientTest : public SettingsDirTest {
protected:
    PeerInstallation peer;
    LocalInstallation local{settingsDir};
};

// Runs the request and hands back the failure it threw, by value, so a test can look at it after
// the task is gone. Another exception type is not caught here. When the request succeeds, the test
// is marked failed but goes on, so some failure object must still be returned.
PeerRequestFailure failureOf(QCoro::Task<PeerAnswer> task) {
    try {
        runTask(std::move(task));
    } catch (const PeerRequestFailure& failure) {
        return failure;
    }
    ADD_FAILURE() << "the request succeeded";
    return PeerRequestFailure(PeerRequestFailureKind::otherFailure, QStringLiteral("none"));
}

} // namespace

TEST_F(ApiClientTest, ProbeInfoReadsThePeerAndAnnouncesOnlyWithARunningServer) {
    const auto device = runTask(local.api->probeInfo(true, QStringLiteral("127.0.0.1"), peer.port,
                                                     peer.certificate().fingerprint.toUpper()));
    ASSERT_TRUE(device) << "an expected fingerprint in upper case matches";
    EXPECT_EQ(device->fingerprint, peer.certificate().fingerprint);
    EXPECT_EQ(device->port, peer.port);
    EXPECT_EQ(device->alias, QStringLiteral("Desk"));
    // 45555 is the port FakeServerSource reports for this installation's server, so seeing it in
    // the peer's log proves that the probe carried it.
    EXPECT_TRUE(peer.env.networkLog.contains(QStringLiteral("[TCP] Received /INFO from 127.0.0.1:45555")));
    EXPECT_TRUE(peer.env.events.contains(QStringLiteral("contact 127.0.0.1:45555")));

    // An empty value makes runningServer() report no server, so the second probe has nothing to
    // announce even though its first argument is still true. The log is cleared so that the lines
    // of the first probe cannot satisfy the check.
    local.server.running.reset();
    peer.env.networkLog.clear();
    ASSERT_TRUE(runTask(local.api->probeInfo(true, QStringLiteral("127.0.0.1"), peer.port)));
    // Without a port the peer falls back to its own port in the log line.
    EXPECT_TRUE(peer.env.networkLog.contains(
        QStringLiteral("[TCP] Received /INFO from 127.0.0.1:%1").arg(peer.port)));
}

TEST_F(ApiClientTest, ProbeInfoRefusesAnotherInstallation) {
    // The pin names a certificate the peer does not present, so the probe gives no device. The
    // registry still records what the handshake showed, which is how the last check can find the
    // peer's real fingerprint after a refusal.
    const QString other = intruderCertificate().fingerprint;
    EXPECT_FALSE(runTask(local.api->probeInfo(false, QStringLiteral("127.0.0.1"), peer.port, other)))
        << "the pin refuses the TLS handshake";
    EXPECT_EQ(local.registry->observedFingerprint(QStringLiteral("127.0.0.1"), peer.port),
              peer.certificate().fingerprint);
}

TEST_F(ApiClientTest, HelloIntroducesThisInstallation) {
    const auto device =
        runTask(local.api->sendHello(peer.certificate().fingerprint, QStringLiteral("127.0.0.1"), peer.port));
    ASSERT_TRUE(device);
    EXPECT_EQ(device->fingerprint, peer.certificate().fingerprint);
    ASSERT_EQ(peer.env.hellos.size(), 1u);
    EXPECT_EQ(peer.env.hellos[0].alias, QStringLiteral("Laptop"));
    EXPECT_EQ(peer.env.hellos[0].port, 45555);
    EXPECT_EQ(peer.env.hellos[0].macAddresses, (QStringList{QStringLiteral("11:22:33:44:55:66")}));
    EXPECT_TRUE(local.logContains(QStringLiteral("[TCP] Sending /HELLO to 127.0.0.1:%1").arg(peer.port)));

    // Wake-on-LAN off: no MAC addresses leave.
    runTask(local.container->settings().setAllowWakeOnLan(false));
    const RegisterDto own =
        runTask(local.api->buildOwnRegisterDto(std::nullopt, QStringLiteral("127.0.0.1")));
    EXPECT_FALSE(own.macAddresses);
    EXPECT_FALSE(own.allowWakeOnLan);
    EXPECT_EQ(own.allowedPowerActions, 1022);

    const quint16 nobody = ServerHarness::freePort();
    EXPECT_FALSE(runTask(local.api->sendHello(std::nullopt, QStringLiteral("127.0.0.1"), nobody)));
    EXPECT_TRUE(local.logContains(QStringLiteral("[TCP] Failed /HELLO to 127.0.0.1:%1: ").arg(nobody)));
}

// Pins: a hello answered with anything but a valid description gave nothing and logged nothing.
TEST_F(ApiClientTest, HelloAnsweredWithoutADescriptionIsLoggedAsFailed) {
    const TestCertificate& other = testCertificate(QStringLiteral("hello-answerer"));
    TestTlsServer answerer(other.key, other.certificate);
    // Each reply has status 200, so the status alone would pass for success. The bodies fail at
    // different depths: a wrong JSON type, text that is no JSON, missing fields, and complete
    // fields with port 0.
    const struct {
        const char* name;
        ServerReply reply;
    } cases[] = {
        {"an array", ServerReply::json(200, "[]")},
        {"text", ServerReply::text(200, "hello")},
        {"a description without a fingerprint", ServerReply::json(200, R"({"alias":"Desk","port":41285})")},
        {"a port no peer is reachable on", ServerReply::json(200, R"({"alias":"Desk","fingerprint":"ab",
                                                                     "version":"P10","port":0})")},
    };
    for (const auto& c : cases) {
        answerer.setHandler([&](const ReceivedRequest&) { return c.reply; });
        // The failures share the same log prefix, because host and port do not change; without
        // clearing, the line of the first case would satisfy the checks of the later ones.
        local.container->networkLog().clearNetworkLog();
        EXPECT_FALSE(
            runTask(local.api->sendHello(std::nullopt, QStringLiteral("127.0.0.1"), answerer.port())))
            << c.name;
        EXPECT_TRUE(
            local.logContains(QStringLiteral("[TCP] Failed /HELLO to 127.0.0.1:%1: ").arg(answerer.port())))
            << c.name;
    }
}

TEST(PeerDescriptionTest, PortsOutsideTheRangeAndBadPairIdsAreMalformed) {
    Json info{{"alias", "Desk"}, {"fingerprint", "ab"}, {"version", "P10"}, {"port", 41285}};
    EXPECT_NO_THROW(peerRegisterDtoFromJson(info));
    for (int port : {0, -1, 65536}) {
        info["port"] = port;
        EXPECT_THROW(peerRegisterDtoFromJson(info), MappingError) << port;
    }
    // The loop leaves 65536 in the shared object; the port has to be valid again before the pair
    // identifier can be what is tested. The accepted identifier has 32 hex digits in mixed case.
    info["port"] = 41285;
    EXPECT_NO_THROW(
        peerPairDtoFromJson(Json{{"info", info}, {"pairId", "0123456789abcdef0123456789ABCDEF"}}));
    EXPECT_THROW(peerPairDtoFromJson(Json{{"info", info}, {"pairId", "0123&x=1"}}), MappingError);
    info["port"] = 70000;
    EXPECT_THROW(peerPairDtoFromJson(Json{{"info", info}, {"pairId", "0123456789abcdef0123456789abcdef"}}),
                 MappingError);
}

TEST_F(ApiClientTest, StatusQueriesReadTheAnswers) {
    local.pairWith(peer);
    peer.env.displayOn = false;
    peer.env.keepAwakeEndsAt = 1700000600000LL;
    const auto display = runTask(local.commands->fetchDisplayStatus(peer.device()));
    // The first member is the value and the second says whether the peer answered, so a display
    // that is off, {false, true}, stays distinct from an unknown one, which has no value.
    EXPECT_EQ(display, (PeerQueryResult<bool>{false, true}));
    const auto keepAwake = runTask(local.commands->fetchKeepAwakeStatus(peer.device()));
    ASSERT_TRUE(keepAwake.value);
    EXPECT_TRUE(keepAwake.answered);
    EXPECT_TRUE(keepAwake.value->active);
    EXPECT_EQ(keepAwake.value->until, QDateTime::fromMSecsSinceEpoch(1700000600000LL, Qt::UTC));

    peer.env.keepAwakeEndsAt.reset();
    EXPECT_EQ(runTask(local.commands->fetchKeepAwakeStatus(peer.device())),
              (PeerQueryResult<RemoteKeepAwakeStatus>{RemoteKeepAwakeStatus{false, std::nullopt}, true}));

    // A pairing identifier the peer does not know: answered (401), no value.
    EXPECT_EQ(
        runTask(local.api->queryDisplay(peer.device(), QStringLiteral("ffffffffffffffffffffffffffffffff"))),
        (PeerQueryResult<bool>{std::nullopt, true}));
    // Query text is encoded, so it cannot add parameters.
    EXPECT_EQ(runTask(local.api->queryDisplay(peer.device(), kPeerId + QStringLiteral("&pairId=x"))),
              (PeerQueryResult<bool>{std::nullopt, true}));
}

TEST_F(ApiClientTest, StatusQueriesWithoutPairingAskNothing) {
    // The favourite matches the peer's fingerprint but gets no pair identifier, so the device is
    // known and yet not paired.
    FavoriteDevice unpaired;
    unpaired.id = QStringLiteral("00112233445566778899aabbccddeeff");
    unpaired.fingerprint = peer.device().fingerprint;
    runTask(local.container->favorites().dispatch(AddFavoriteAction{unpaired}));
    EXPECT_EQ(runTask(local.commands->fetchDisplayStatus(peer.device())), (PeerQueryResult<bool>{}));
    EXPECT_EQ(runTask(local.commands->fetchKeepAwakeStatus(peer.device())),
              (PeerQueryResult<RemoteKeepAwakeStatus>{}));
    // The registry notes the certificate of a handshake even when the pin refuses it, so an
    // endpoint it does not know is evidence that no handshake took place.
    EXPECT_FALSE(local.registry->observedFingerprint(QStringLiteral("127.0.0.1"), peer.port))
        << "no request was made";
}

// A kept-alive connection is checked again: a request expecting another certificate is
// refused on it even though no new handshake happens.
TEST_F(ApiClientTest, ReusedConnectionIsCheckedAgainstTheExpectedFingerprint) {
    local.pairWith(peer);
    EXPECT_TRUE(runTask(local.api->queryDisplay(peer.device(), kPeerId)).value);
    Device impostor = peer.device();
    impostor.fingerprint = intruderCertificate().fingerprint;
    // A refused certificate counts as no answer, unlike the 401 for an unknown identifier, which
    // is an answer without a value.
    EXPECT_EQ(runTask(local.api->queryDisplay(impostor, kPeerId)),
              (PeerQueryResult<bool>{std::nullopt, false}));

    // queryDisplay() turns a failure into a result, so the same query is sent straight through the
    // status client to get at the failure itself.
    PeerRequest request =
        PeerRequest::get(peerUrl(apiRoutePath(ApiRoute::display), QStringLiteral("127.0.0.1"), peer.port,
                                 {{QStringLiteral("pairId"), kPeerId}}),
                         impostor.fingerprint);
    const PeerRequestFailure failure = failureOf(local.clients.statusClient->send(request));
    // The refusal is a separate flag; the kind is the general otherFailure, and the code word is
    // request-failed rather than network-error.
    EXPECT_TRUE(failure.certificateRefused());
    EXPECT_EQ(failure.kind(), PeerRequestFailureKind::otherFailure);
    EXPECT_EQ(classifyRequestError(failure), QStringLiteral("request-failed"));
}

TEST_F(ApiClientTest, FailuresWithoutAnswerAreClassified) {
    // Refused: nothing listens.
    Device nobody = peer.device();
    nobody.port = ServerHarness::freePort();
    PowerActionDto lock{kPeerId, PowerAction::lock, 1, false, std::nullopt};
    PeerRequestFailure refused = failureOf(local.api->sendPowerRequest(nobody, lock));
    EXPECT_EQ(refused.kind(), PeerRequestFailureKind::connectionFailed);
    EXPECT_FALSE(refused.requestSent());
    EXPECT_EQ(classifyRequestError(refused), QStringLiteral("network-error"));

    // Connect time-out: TCP is accepted, TLS never answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    auto shortClient = createPeerRequestClient(
        std::chrono::milliseconds(300),
        PeerClientIdentity{localCertificate().key, localCertificate().certificate}, local.registry);
    PeerRequestFailure connectTimedOut = failureOf(shortClient->get(
        peerUrl(apiRoutePath(ApiRoute::info), QStringLiteral("127.0.0.1"), silent.serverPort())));
    EXPECT_EQ(connectTimedOut.kind(), PeerRequestFailureKind::connectTimedOut);
    EXPECT_EQ(classifyRequestError(connectTimedOut), QStringLiteral("network-error"));

    // Receive time-out: the peer holds a going-away request longer than its limit.
    local.pairWith(peer);
    // The stall of 1500 ms is well beyond the 400 ms that fastOptions() allows for a going-away
    // action, so the client gives up first.
    peer.env.stallGoingAway = std::chrono::milliseconds(1500);
    PowerActionDto sleep{kPeerId, PowerAction::sleep, 1, false, std::nullopt};
    PeerRequestFailure receiveTimedOut = failureOf(local.api->sendPowerRequest(peer.device(), sleep));
    EXPECT_EQ(receiveTimedOut.kind(), PeerRequestFailureKind::receiveTimedOut);
    // The peer has the request and is still working on it, so this failure does not mean that the
    // action will not happen, although it shares its code word with a refused connection.
    EXPECT_TRUE(receiveTimedOut.requestSent());
    EXPECT_EQ(classifyRequestError(receiveTimedOut), QStringLiteral("network-error"));
    // The client gave up after about 400 ms; 1300 ms more makes 1700 ms, past the stall of 1500
    // ms, so the peer's handler can end before the fixture is torn down.
    runLoopFor(std::chrono::milliseconds(1300));
}

// Regression: a probe that expects no fingerprint trusted the one the answer named when
// the observed-handshake map had forgotten the endpoint (it is emptied at 256 endpoints,
// which announcements naming new ports can force), so an impostor was listed as a paired
// device. The answer must name the certificate of its own connection.
TEST_F(ApiClientTest, AnswerNamingAnotherCertificateIsRefusedAlsoAfterTheObservedMapWasEmptied) {
    const TestCertificate& attacker = intruderCertificate();
    TestTlsServer impostor(attacker.key, attacker.certificate);
    // Captured by reference in the handler, so assigning a new value later changes the next answer
    // without setting a new handler.
    QString claimed = peer.certificate().fingerprint;
    impostor.setHandler([&claimed](const ReceivedRequest&) {
        const Json info{
            {"alias", "Desk"}, {"fingerprint", claimed.toStdString()}, {"version", "2.1"}, {"port", 41285}};
        return ServerReply::json(200, QByteArray::fromStdString(info.dump()));
    });
    const QString ip = QStringLiteral("127.0.0.1");

    // No fingerprint is expected, so the handshake is let through; the refusal comes from
    // comparing the answer's claim with the certificate of the connection.
    EXPECT_FALSE(runTask(local.api->probeInfo(false, ip, impostor.port(), std::nullopt)))
        << "a fresh handshake shows another certificate";
    EXPECT_TRUE(local.logContains(QStringLiteral("[TCP] Certificate fingerprint mismatch from 127.0.0.1")));

    // The kept-alive connection carries the next request without a handshake; meanwhile
    // the observed map fills up and is emptied.
    for (int i = 0; i < PeerCertificateRegistry::kMaxObservedEndpoints; ++i) {
        // Each pass records a new endpoint, because the port differs. Together with the impostor's
        // own entry they go past kMaxObservedEndpoints, which makes the registry empty its map.
        local.registry->checkPinnedFingerprint(attacker.fingerprint, QStringLiteral("10.0.0.1"), 1000 + i);
    }
    // A precondition: if the entry were still there, the next probe could be refused by means of
    // the map and would say nothing about the case under test.
    ASSERT_FALSE(local.registry->observedFingerprint(ip, impostor.port()));
    EXPECT_FALSE(runTask(local.api->probeInfo(false, ip, impostor.port(), std::nullopt)));
    // One accepted connection for two probes proves that the second had no handshake from which
    // the map could have been refilled.
    EXPECT_EQ(impostor.connectionsAccepted(), 1) << "the second probe reused the connection";

    // The same server naming its own certificate is a peer like any other.
    claimed = attacker.fingerprint.toUpper();
    const auto honest = runTask(local.api->probeInfo(false, ip, impostor.port(), std::nullopt));
    ASSERT_TRUE(honest);
    EXPECT_EQ(honest->fingerprint.toLower(), attacker.fingerprint);
}

// Each failing answer of the peer's power route, with its message and code word.
TEST_F(ApiClientTest, EveryErrorAnswerOfThePowerRouteIsClassified) {
    local.pairWith(peer);
    PeerRequestClient& client = *local.clients.commandsClient;
    const QString fp = peer.certificate().fingerprint;
    // Posts straight through the commands client, past ApiClient, so that bodies and paths can be
    // wrong on purpose. The real fingerprint is pinned, so the handshake succeeds and the failure
    // is the peer's status answer.
    auto post = [&](const QString& path, const Json& body) {
        return failureOf(client.postJson(peerUrl(path, QStringLiteral("127.0.0.1"), peer.port), body, fp));
    };
    auto dto = [](const char* action, QString pairId = kPeerId) {
        return Json{{"pairId", pairId.toStdString()}, {"action", action}, {"ts", 1}};
    };
    struct Case {
        const char* name;
        std::function<PeerRequestFailure()> run;
        int status;
        QString formatted;
        QString code;
    };
    // Filling the table sends nothing; each run is called in the loop below, in table order. The
    // order matters from the rate limit on: that case leaves lock throttled, and the cases after
    // it move the peer's clock on first.
    const std::vector<Case> cases = {
        {"malformed",
         [&] {
             return post(powerRoutePath(PowerAction::lock), Json{{"pairId", 5}});
         },
         400, QStringLiteral("[400] Request body malformed"), QStringLiteral("malformed")},
        {"mismatch", [&] { return post(powerRoutePath(PowerAction::lock), dto("sleep")); }, 400,
         QStringLiteral("[400] Power action mismatch"), QStringLiteral("action-mismatch")},
        {"unpaired",
         [&] {
             // Sixteen times "ab" gives 32 characters, the length of a real identifier, so the
             // body is well formed and the refusal is for being unknown.
             return post(powerRoutePath(PowerAction::lock), dto("lock", QStringLiteral("ab").repeated(16)));
         },
         401, QStringLiteral("[401] Unpaired devices"), QStringLiteral("unpaired")},
        {"unknown action",
         [&] { return post(apiRoutePath(ApiRoute::power) + QStringLiteral("/fly"), dto("lock")); }, 404,
         QStringLiteral("[404] Unknown power action"), QStringLiteral("request-failed")},
        {"duration",
         [&] {
             Json body = dto("keepAwake");
             body["seconds"] = 5;
             return post(powerRoutePath(PowerAction::keepAwake), body);
         },
         400, QStringLiteral("[400] Invalid keep-awake duration"), QStringLiteral("invalid-duration")},
        {"invalid state",
         [&] { return post(powerRoutePath(PowerAction::keepAwakeStop), dto("keepAwakeStop")); }, 409,
         QStringLiteral("[409/invalid-state] Invalid keep-awake state"), QStringLiteral("invalid-state")},
        {"rate limit", [&] { return post(powerRoutePath(PowerAction::lock), dto("lock")); }, 429,
         QStringLiteral("[429] Too many power requests"), QStringLiteral("rate-limit")},
        {"no permission",
         [&] {
             // Two seconds take the request clear of the one-second throttle that the rate-limit
             // case ran into; otherwise the answer would be 429.
             peer.clock.advance(std::chrono::seconds(2));
             // Clears the bit for lock and leaves the other default permissions as they are. The
             // mask is put back after the request and before returning, since the later cases send
             // lock too.
             peer.env.favorites[0].allowedPowerActions =
                 kDefaultAllowedActions & ~permissionBit(PowerAction::lock);
             auto f = post(powerRoutePath(PowerAction::lock), dto("lock"));
             peer.env.favorites[0].allowedPowerActions = kDefaultAllowedActions;
             return f;
         },
         403, QStringLiteral("[403] No permission for lock"), QStringLiteral("no-permission")},
        {"host failed",
         [&] {
             peer.clock.advance(std::chrono::seconds(2));
             peer.env.actionFails = true;
             auto f = post(powerRoutePath(PowerAction::lock), dto("lock"));
             peer.env.actionFails = false;
             return f;
         },
         500, QStringLiteral("[500] Label lock failed"), QStringLiteral("server-error")},
        {"unsupported",
         [&] {
             peer.clock.advance(std::chrono::seconds(2));
             peer.env.actionUnsupported = true;
             auto f = post(powerRoutePath(PowerAction::lock), dto("lock"));
             peer.env.actionUnsupported = false;
             return f;
         },
         501, QStringLiteral("[501] Label lock is not supported on this platform"),
         QStringLiteral("unsupported")},
    };
    for (const Case& c : cases) {
        if (QByteArray(c.name) == "rate limit") {
            // One accepted request first; the next within a second is throttled.
            peer.clock.advance(std::chrono::seconds(2));
            // Sent here and not inside the case's run, because post() expects a failure and would
            // mark the test failed on this success. The clock is not advanced between this request
            // and the next, so both fall within the same second.
            runTask(client.postJson(
                peerUrl(powerRoutePath(PowerAction::lock), QStringLiteral("127.0.0.1"), peer.port),
                dto("lock"), fp));
        }
        const PeerRequestFailure failure = c.run();
        EXPECT_EQ(failure.kind(), PeerRequestFailureKind::badStatus) << c.name;
        EXPECT_EQ(failure.statusCode(), c.status) << c.name;
        EXPECT_EQ(formatRequestError(failure), c.formatted) << c.name;
        EXPECT_EQ(classifyRequestError(failure), c.code) << c.name;
    }
}
