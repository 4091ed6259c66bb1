/*
 * Drives pairing end to end over TLS: a client posts a request, the server publishes it in
 * serverState as handler, fingerprint and candidate, and an answer, a timeout or a hang-up ends it
 * and clears them. Only one request can wait at a time. Rate limits, the gap between prompts and
 * the wait after a decline follow the harness clock, which tests advance by hand. The decision
 * window runs in real time, so tests that depend on it let the event loop run. PendingPair brings
 * a request to the waiting point; pairStatus just reports how one was answered.
 */
#include "server_fixture.h"

#include "async_test.h"
#include "core/records/json_mapping.h"
#include "network/protocol/pair_dto.h"
#include "network/protocol/pair_id.h"

#include <gtest/gtest.h>

namespace tavrimex {
namespace {

using namespace std::chrono_literals;
using test::pairBody;
using test::ServerHarness;
using test::TlsTestClient;

// A second loopback address to connect from, so that the server sees another host although
// everything runs on one machine.
const QHostAddress kOtherHost(QStringLiteral("127.0.0.2"));

// A pairing request sent and left waiting for the user.
struct PendingPair {
    // Returns once the server has published the request, so a test can answer it or read the
    // candidate straight away. The checks are EXPECT because ASSERT returns from its function and
    // cannot be used in a constructor.
    explicit PendingPair(ServerHarness& h, const test::TestCertificate& who,
                         const QHostAddress& from = QHostAddress())
        : client(&who) {
        EXPECT_TRUE(client.connectTo(h.port, 5s, from));
        client.send(test::rawRequest("POST", "/kestro/remote/pair", pairBody(who.fingerprint)));
        // serverState is tested first because it is empty while no server runs; the loop has to
        // turn for the server to take up the request.
        EXPECT_TRUE(test::runLoopUntil(
            [&] { return h.notifier->serverState() && h.notifier->serverState()->pairResponseHandler; }, 3s));
    }
    TlsTestClient client;
};

TEST(PairingTest, ApprovedRequestAnswersWithANewRandomIdentifier) {
    ServerHarness h;
    PendingPair pending(h, h.peer());
    EXPECT_EQ(h.notifier->serverState()->pairFingerprint, h.peer().fingerprint);
    // The waiting request is state the pairing page binds to: the peer as it would be stored.
    ASSERT_TRUE(h.notifier->serverState()->pairCandidate);
    EXPECT_EQ(h.notifier->serverState()->pairCandidate->fingerprint, h.peer().fingerprint);
    EXPECT_EQ(h.notifier->serverState()->pairCandidate->ip, "127.0.0.1");
    EXPECT_TRUE(h.env.events.contains("bringWindowForward"));
    test::runTask(h.notifier->answerPendingPairing(true));
    // A second answer goes nowhere.
    test::runTask(h.notifier->answerPendingPairing(false));
    const auto response = pending.client.readResponse();
    ASSERT_TRUE(response);
    ASSERT_EQ(response->status, 200);
    const PairDto answer = pairDtoFromJson(json::parse(response->body));
    EXPECT_TRUE(isValidPairId(answer.pairId));
    EXPECT_EQ(answer.pairId, answer.pairId.toLower());
    // The reply describes the server to the peer, so it carries the server's fingerprint, not the
    // requester's.
    EXPECT_EQ(answer.info.fingerprint, h.serverIdentity().fingerprint);
    EXPECT_FALSE(h.notifier->serverState()->pairResponseHandler);
    EXPECT_FALSE(h.notifier->serverState()->pairCandidate);
    EXPECT_EQ(h.env.events.filter("store ").size(), 1)
        << "the approval stored the peer once, before answering";
    EXPECT_EQ(h.env.networkLog.last(), "[TCP] Approved pairing with Laptop, 127.0.0.1");
}

TEST(PairingTest, DeclinedRequestIs403) {
    ServerHarness h;
    PendingPair pending(h, h.peer());
    test::runTask(h.notifier->answerPendingPairing(false));
    const auto response = pending.client.readResponse();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 403);
    EXPECT_EQ(response->body, R"({"message":"Pairing request declined"})");
    EXPECT_EQ(h.env.networkLog.last(), "[TCP] Declined pairing with Laptop, 127.0.0.1");
}

TEST(PairingTest, HeadlessRequestWaitsOutItsWindowAndIsDeclined) {
    ServerHarness h; // decision window shortened to 400 ms
    PendingPair pending(h, h.peer());
    // Nobody answers. The 3 s limit leaves ample room for the 400 ms window, and the timeout ends
    // in the same 403 as a decline by the user.
    const auto response = pending.client.readResponse(false, 3s);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 403);
    EXPECT_FALSE(h.notifier->serverState()->pairResponseHandler);
}

TEST(PairingTest, ASecondRequestWhileOneWaitsIsRefused) {
    ServerHarness h;
    PendingPair pending(h, h.peer());
    // The body is the same for both refusals and the status tells them apart: 429 for the peer
    // that already waits, 409 for a different one.
    const auto same = h.send("POST", "/kestro/remote/pair", pairBody(h.peer().fingerprint), &h.peer());
    ASSERT_TRUE(same);
    EXPECT_EQ(same->status, 429);
    EXPECT_EQ(same->body, R"({"message":"Blocked by another session"})");
    const auto other =
        h.send("POST", "/kestro/remote/pair", pairBody(h.intruder().fingerprint), &h.intruder());
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 409);
    EXPECT_EQ(other->body, R"({"message":"Blocked by another session"})");
    // The first request still waits and can still be answered.
    EXPECT_EQ(h.notifier->serverState()->pairFingerprint, h.peer().fingerprint);
    test::runTask(h.notifier->answerPendingPairing(true));
    EXPECT_EQ(pending.client.readResponse()->status, 200);
}

// One pair request on its own connection from `from`; its status, or 0 for no answer.
int pairStatus(ServerHarness& h, const test::TestCertificate& who, const QHostAddress& from) {
    TlsTestClient client(&who);
    if (!client.connectTo(h.port, 5s, from)) {
        return 0;
    }
    client.send(test::rawRequest("POST", "/kestro/remote/pair", pairBody(who.fingerprint)));
    // Two seconds outlast the harness's 400 ms decision window, so a request that does get a
    // prompt comes back as 403 instead of 0.
    const auto response = client.readResponse(false, 2s);
    return response ? response->status : 0;
}

// Regression: a requester that hung up kept the only pending place until the user answered
// or 300 s passed, and everyone else got 409 meanwhile.
TEST(PairingTest, ARequesterThatHangsUpEndsItsRequest) {
    ServerHarness h;
    const std::vector<FavoriteDevice> before = h.env.favorites;
    {
        PendingPair pending(h, h.peer());
        pending.client.abort();
        // The server learns of the abort through the event loop, so the handler is gone only after
        // it has run.
        ASSERT_TRUE(test::runLoopUntil([&] { return !h.notifier->serverState()->pairResponseHandler; }, 2s));
    }
    // The pairing page follows the state: with no candidate left it says the request expired.
    EXPECT_FALSE(h.notifier->serverState()->pairCandidate);
    // Asked through the controller because its result tells a late approval from one that worked;
    // the store and the favourites must stay untouched.
    EXPECT_EQ(test::runTask(h.notifier->pairingController().answerPendingPairing(true)),
              PairingAnswerResult::notWaiting);
    EXPECT_EQ(h.env.favorites, before);
    EXPECT_TRUE(h.env.events.filter("store ").isEmpty());
    EXPECT_EQ(h.env.networkLog.last(),
              "[TCP] Pairing request from Laptop, 127.0.0.1 ended: the requester hung up");
    // Another host may ask after the short gap between two prompts.
    h.clock.advance(kPairingPromptGap);
    PendingPair next(h, h.intruder(), kOtherHost);
    EXPECT_EQ(h.notifier->serverState()->pairFingerprint, h.intruder().fingerprint);
}

// Regression: every requester that hung up freed the place at once, so requesters on new
// addresses with new certificates put 40 prompts in front of the user in 4.6 s.
TEST(PairingTest, PromptsFollowEachOtherOnlyAfterAShortGap) {
    ServerHarness h;
    for (int i = 0; i < 3; ++i) {
        const auto& who = test::testCertificate(QStringLiteral("spammer-%1").arg(i));
        const QHostAddress from(QStringLiteral("127.0.0.%1").arg(20 + i));
        {
            PendingPair pending(h, who, from);
            ASSERT_EQ(h.notifier->serverState()->pairFingerprint, who.fingerprint) << i;
            pending.client.abort();
            ASSERT_TRUE(
                test::runLoopUntil([&] { return !h.notifier->serverState()->pairResponseHandler; }, 2s));
        }
        const auto& next = test::testCertificate(QStringLiteral("spammer-%1").arg(i + 1));
        const QHostAddress nextFrom(QStringLiteral("127.0.0.%1").arg(21 + i));
        h.clock.advance(kPairingPromptGap - 1ms);
        EXPECT_EQ(pairStatus(h, next, nextFrom), 429) << i;
        EXPECT_FALSE(h.notifier->serverState()->pairResponseHandler) << "no prompt within the gap";
        h.clock.advance(1ms);
    }
    // The gap follows an answered prompt too.
    {
        PendingPair answered(h, h.peer());
        test::runTask(h.notifier->answerPendingPairing(true));
        ASSERT_EQ(answered.client.readResponse()->status, 200);
    }
    // Another host with another certificate, so only the gap can be the reason for the refusal.
    EXPECT_EQ(pairStatus(h, h.intruder(), kOtherHost), 429);
    h.clock.advance(kPairingPromptGap);
    PendingPair last(h, h.intruder(), kOtherHost);
    EXPECT_EQ(h.notifier->serverState()->pairFingerprint, h.intruder().fingerprint);
}

// Regression: after a decline the same peer could ask again at once, prompt after prompt.
TEST(PairingTest, AfterADeclineTheSameAddressAndFingerprintWaitBeforeAskingAgain) {
    ServerHarness h;
    const auto& someoneElse = test::testCertificate(QStringLiteral("someone-else"));
    const QHostAddress thirdHost(QStringLiteral("127.0.0.3"));
    {
        PendingPair declined(h, h.peer());
        test::runTask(h.notifier->answerPendingPairing(false));
        ASSERT_EQ(declined.client.readResponse()->status, 403);
    }
    struct Case {
        const char* name;
        const test::TestCertificate* who;
        QHostAddress from;
    };
    for (const Case& c : {Case{"same address, same fingerprint", &h.peer(), QHostAddress::LocalHost},
                          Case{"same address, another fingerprint", &someoneElse, QHostAddress::LocalHost},
                          Case{"another address, same fingerprint", &h.peer(), kOtherHost}}) {
        EXPECT_EQ(pairStatus(h, *c.who, c.from), 429) << c.name;
    }
    EXPECT_FALSE(h.notifier->serverState()->pairResponseHandler) << "no prompt while waiting";

    // Anyone else is not held back past the gap between two prompts, and a second requester
    // while one waits still gets 409.
    h.clock.advance(kPairingPromptGap);
    {
        // Neither this address nor this certificate was part of the decline, so the gap alone had
        // to pass.
        PendingPair other(h, someoneElse, thirdHost);
        EXPECT_EQ(pairStatus(h, h.intruder(), kOtherHost), 409);
        test::runTask(h.notifier->answerPendingPairing(false));
        ASSERT_EQ(other.client.readResponse()->status, 403);
    }
    // Together with the gap above this makes exactly kPairingRetryBackoff since the decline. The
    // prompt just answered must also lie a full gap back, so the test needs a backoff of at least
    // twice the gap.
    h.clock.advance(kPairingRetryBackoff - kPairingPromptGap);
    PendingPair again(h, h.peer());
    EXPECT_EQ(h.notifier->serverState()->pairFingerprint, h.peer().fingerprint);
}

TEST(PairingTest, EleventhRequestInAMinuteIsRefusedBeforeTheBodyIsRead) {
    ServerHarness h;
    // Requests with a bad body spend tokens like good ones: ten use up the burst, and the eleventh
    // is refused although its body is no different.
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(h.send("POST", "/kestro/remote/pair", "not json", &h.peer())->status, 400) << i;
    }
    const auto response = h.send("POST", "/kestro/remote/pair", "not json", &h.peer());
    EXPECT_EQ(response->status, 429);
    EXPECT_EQ(response->body, R"({"message":"Too many requests"})");
    // Ten tokens a minute come back one every 6 s.
    h.clock.advance(6s);
    EXPECT_EQ(h.send("POST", "/kestro/remote/pair", "not json", &h.peer())->status, 400);
}

TEST(PairingTest, MalformedPairBodies) {
    ServerHarness h;
    // Six cases stay within the ten requests a client may send at once; beyond ten, the limiter
    // would answer 429 in place of the 400 checked here.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"missing info", R"({"pairId":"0123456789abcdef0123456789abcdef"})"},
        {"pairId not hex", json::dump(Json{{"info", json::parse(test::registerBody(h.peer().fingerprint))},
                                           {"pairId", "../../etc/passwd"}})},
        {"info alias as number",
         R"({"info":{"alias":1,"fingerprint":"x","version":"P10"},"pairId":"0123456789abcdef0123456789abcdef"})"},
        {"invalid UTF-8",
         QByteArray("{\"info\":{\"alias\":\"\xff\xfe\",\"fingerprint\":\"x\",\"version\":\"P10\"},"
                    "\"pairId\":\"0123456789abcdef0123456789abcdef\"}")},
        // Pins: a port outside 1..65535 was stored with the favourite, which no command could reach.
        {"port 0", json::dump(Json{{"info", json::parse(test::registerBody(h.peer().fingerprint, "P10", 0))},
                                   {"pairId", "0123456789abcdef0123456789abcdef"}})},
        {"port 65536",
         json::dump(Json{{"info", json::parse(test::registerBody(h.peer().fingerprint, "P10", 65536))},
                         {"pairId", "0123456789abcdef0123456789abcdef"}})},
    };
    for (const auto& [name, body] : cases) {
        const auto response = h.send("POST", "/kestro/remote/pair", body, &h.peer());
        ASSERT_TRUE(response) << name;
        EXPECT_EQ(response->status, 400) << name;
    }
    EXPECT_FALSE(h.notifier->serverState()->pairResponseHandler);
}

TEST(PairingTest, AnOldRequestDoesNotClearTheOneOfARestartedServer) {
    ServerNotifierOptions options = ServerHarness::defaultOptions();
    // Timeline in real time: the first request's window ends at about 1 s. The second starts after
    // 600 ms, so at 1.1 s the first window is over while the second still has about half of its
    // own left.
    options.pairingDecisionTimeout = 1s;
    ServerHarness h(options);
    PendingPair first(h, h.peer());
    EXPECT_TRUE(test::runTask(h.notifier->restartServerWith("Desk", h.port)));
    EXPECT_TRUE(first.client.waitClosed(2s));
    test::runLoopFor(600ms);
    // Moves only the harness clock, so the prompt gap passes without using up the decision
    // windows.
    h.clock.advance(kPairingPromptGap);
    PendingPair second(h, h.intruder());
    // The first request's window runs out now; the second must stay pending.
    test::runLoopFor(500ms);
    ASSERT_TRUE(h.notifier->serverState()->pairResponseHandler);
    EXPECT_EQ(h.notifier->serverState()->pairFingerprint, h.intruder().fingerprint);
}

} // namespace
// Fault pinned: the approval stored the server's unedited candidate, not the page's edit.
TEST(PairingTest, ThePagesEditedCandidateIsWhatGetsStoredAndAnswered) {
    ServerHarness h;
    PendingPair pending(h, h.peer());
    // Edits a copy of the published candidate, which keeps the request's id; an answer with
    // another id gets notWaiting.
    FavoriteDevice edited = *h.notifier->serverState()->pairCandidate;
    edited.editedAlias = QStringLiteral(" Work laptop ");
    edited.allowedPowerActions = 254;
    edited.hideDevice = true;
    // Not the page's to change: these stay the server's.
    edited.ip = QStringLiteral("10.9.9.9");
    edited.pairId = QStringLiteral("ffffffffffffffffffffffffffffffff");
    EXPECT_EQ(test::runTask(h.notifier->pairingController().answerPendingPairing(true, edited)),
              PairingAnswerResult::answered);
    const auto response = pending.client.readResponse();
    ASSERT_TRUE(response);
    ASSERT_EQ(response->status, 200);
    // The peer is told the permissions chosen on the page, not the candidate's.
    EXPECT_EQ(pairDtoFromJson(json::parse(response->body)).info.allowedPowerActions, 254);
    ASSERT_EQ(h.env.favorites.size(), 1u);
    const FavoriteDevice& stored = h.env.favorites.front();
    EXPECT_EQ(stored.editedAlias, " Work laptop ");
    EXPECT_EQ(stored.allowedPowerActions, 254);
    EXPECT_TRUE(stored.hideDevice);
    EXPECT_EQ(stored.ip, "127.0.0.1");
    EXPECT_NE(stored.pairId, edited.pairId);
}

TEST(PairingTest, AnswersThatNoLongerReachAWaitingRequestStoreNothing) {
    ServerNotifierOptions options = ServerHarness::defaultOptions();
    // Short, so the request runs out soon; the answer with the wrong id must fit into these 300
    // ms.
    options.pairingDecisionTimeout = 300ms;
    ServerHarness h(options);
    const std::vector<FavoriteDevice> before = h.env.favorites;
    {
        // A page of an earlier request from the same peer (another id) answers nothing.
        PendingPair pending(h, h.peer());
        FavoriteDevice stale = *h.notifier->serverState()->pairCandidate;
        // Only the id differs: peer and address are right, yet the id alone ties an answer to its
        // request.
        stale.id = QStringLiteral("0123456789abcdef0123456789abcdef");
        EXPECT_EQ(test::runTask(h.notifier->pairingController().answerPendingPairing(true, stale)),
                  PairingAnswerResult::notWaiting);
        EXPECT_TRUE(h.notifier->serverState()->pairResponseHandler) << "the real request still waits";
        // Taken while the request waits, because the state loses its candidate once it ends.
        const FavoriteDevice waiting = *h.notifier->serverState()->pairCandidate;
        // Its time runs out: approving then stores nothing.
        ASSERT_TRUE(pending.client.readResponse(false, 3s));
        // Even the right id comes too late here: the reply has gone out and the request no longer
        // waits.
        EXPECT_EQ(test::runTask(h.notifier->pairingController().answerPendingPairing(true, waiting)),
                  PairingAnswerResult::notWaiting);
    }
    EXPECT_EQ(h.env.favorites, before);
    EXPECT_TRUE(h.env.events.filter("store ").isEmpty());
}

// Fault pinned: a failed store declined the request, so the user could not try again.
TEST(PairingTest, AFailedStoreLeavesTheRequestWaiting) {
    ServerHarness h;
    PendingPair pending(h, h.peer());
    // Kept for both attempts: the retry sends the same candidate with the same id.
    const FavoriteDevice candidate = *h.notifier->serverState()->pairCandidate;
    h.env.storeFails = true;
    // The store runs before the peer is answered, so its exception reaches the caller with nothing
    // sent yet.
    EXPECT_THROW(test::runTask(h.notifier->pairingController().answerPendingPairing(true, candidate)),
                 std::runtime_error);
    ASSERT_TRUE(h.notifier->serverState()->pairResponseHandler);
    // An open handler means the peer has had no reply; a closed one could not take the second
    // approval.
    EXPECT_FALSE(h.notifier->serverState()->pairResponseHandler->isClosed());
    h.env.storeFails = false;
    EXPECT_EQ(test::runTask(h.notifier->pairingController().answerPendingPairing(true, candidate)),
              PairingAnswerResult::answered);
    EXPECT_EQ(pending.client.readResponse()->status, 200);
}

} // namespace tavrimex
