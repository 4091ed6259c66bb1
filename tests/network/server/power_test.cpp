/*
 * Sends power requests over TLS to a running server built on fakes, then checks the traces they
 * leave: HTTP status, history entry, network log line, notice and host event. The route tests
 * build a ServerHarness, send through post() or a raw client, and read the lists that h.env
 * filled. The throttle follows the harness clock, which moves only when a test advances it, while
 * answers and delayed host work need the real event loop to run. A test that looks past the answer
 * therefore waits with runLoopUntil. The last test needs no server and checks how reason words map
 * to catalogue keys.
 */
#include "server_fixture.h"

#include "async_test.h"
#include "i18n/key_index.h"
#include "network/server/power_notices.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace tavrimex {
namespace {

using namespace std::chrono_literals;
using test::kPeerId;
using test::powerBody;
using test::ServerHarness;

// Presents the paired peer's certificate, so tests of other callers go through h.send themselves.
// A missing response becomes -1, which fails the status comparison instead of dereferencing an
// empty optional.
int post(ServerHarness& h, const QByteArray& wire, const QByteArray& body) {
    const auto response = h.send("POST", "/kestro/remote/power/" + wire, body, &h.peer());
    return response ? response->status : -1;
}

// Pins: a power request whose server went while the host acted wrote its outcome through the
// gone controller.
TEST(PowerRouteTest, ARequestOutlivedByItsServerWritesNothingMore) {
    ServerHarness h;
    // Real time, not the fake clock: the fake records "host lock" and then sleeps this long, which
    // leaves a window in which the action is under way.
    h.env.hostDelay = 300ms;
    test::TlsTestClient client(&h.peer());
    ASSERT_TRUE(client.connectTo(h.port));
    // A raw client only sends. post() would wait for the answer, and the server has to go before
    // there is one.
    client.send(test::rawRequest("POST", "/kestro/remote/power/lock", powerBody("lock")));
    ASSERT_TRUE(test::runLoopUntil([&] { return h.env.events.contains("host lock"); }, 3s));
    // Destroys the server while the host action is still suspended. The harness destructor checks
    // for a null notifier and then skips stopServer.
    h.notifier.reset();
    // Longer than the 300 ms host delay, so the suspended action gets its chance to resume here.
    // The fake environment is still alive and would show a late write.
    test::runLoopFor(500ms);
    EXPECT_TRUE(h.env.history.empty());
    EXPECT_TRUE(h.env.networkLog.filter("[POWER] Dispatched").isEmpty());
}

TEST(PowerRouteTest, ThrottleAllowsOneAcceptedRequestPerSecond) {
    ServerHarness h;
    EXPECT_EQ(post(h, "lock", powerBody("lock")), 200);
    h.clock.advance(900ms);
    EXPECT_EQ(post(h, "lock", powerBody("lock")), 429);
    ASSERT_EQ(h.env.history.size(), 2u);
    // The reference is only good until the next request is recorded, since appending to the vector
    // may move its elements.
    const PowerHistoryEntry& refused = h.env.history.back();
    EXPECT_EQ(refused.result, PowerHistoryResult::ignored);
    EXPECT_EQ(refused.reason, "rate-limit");
    EXPECT_EQ(refused.statusCode, 429);
    EXPECT_EQ(refused.alias, "Laptop");
    // The code word's reason text (regression: "rate-limit" was shown raw, its key is
    // tooManyRequests).
    EXPECT_EQ(h.env.notices.last(), "error: failed lock from Laptop: reason tooManyRequests");
    EXPECT_EQ(h.env.networkLog.last(), "[TCP] Rejected /POWER:lock from Laptop: rate limit");
    // The refusal did not move the throttle time: 1.0 s after the first is accepted.
    h.clock.advance(100ms);
    // 900 ms + 100 ms is exactly one second after the first request, and the boundary already
    // counts as passed. Had the refusal restarted the wait, only 100 ms would have gone by.
    EXPECT_EQ(post(h, "lock", powerBody("lock")), 200);
}

TEST(PowerRouteTest, KeepAwakeDurationBounds) {
    ServerHarness h;
    // Both limits are inclusive: 60 and 86400 pass, 59 and 86401 do not, and a body without
    // seconds is refused as well. In a failure message -999 stands for that missing value.
    for (const auto& [seconds, status] : std::vector<std::pair<std::optional<std::int64_t>, int>>{
             {std::nullopt, 400}, {-1, 400}, {59, 400}, {60, 200}, {86400, 200}, {86401, 400}}) {
        // All the cases share one server, so each steps past the throttle; otherwise a request
        // after an accepted one would get 429 instead of its own status.
        h.clock.advance(1s);
        EXPECT_EQ(post(h, "keep-awake", powerBody("keepAwake", kPeerId, seconds)), status)
            << (seconds ? *seconds : -999);
    }
    EXPECT_TRUE(h.env.events.contains("keep-awake 86400 for Laptop"));
    // The last case, 86401, left this entry. It keeps the number as it was sent, not cut down to
    // the limit.
    EXPECT_EQ(h.env.history.back().reason, "invalid-duration");
    EXPECT_EQ(h.env.history.back().seconds, 86401);
}

TEST(PowerRouteTest, KeepAwakeStopOnlyWhileActive) {
    ServerHarness h;
    EXPECT_EQ(post(h, "keep-awake", powerBody("keepAwake", kPeerId, 3600)), 200);
    h.clock.advance(1s);
    // The first request set the fake's end time and this stop clears it, so the same stop a second
    // later finds nothing running and gets 409.
    EXPECT_EQ(post(h, "keep-awake-stop", powerBody("keepAwakeStop")), 200);
    h.clock.advance(1s);
    EXPECT_EQ(post(h, "keep-awake-stop", powerBody("keepAwakeStop")), 409);
    EXPECT_EQ(h.env.history.back().reason, "invalid-state");
    EXPECT_EQ(h.env.networkLog.last(), "[POWER] Ignored keep-awake-stop from Laptop: invalid state");
}

// Pins: only keep-awake kept the seconds a request carried; a keep-awake stop sent with 5 s got
// its 409 right and an entry without them.
TEST(PowerRouteTest, EveryEntryPastTheChecksKeepsTheSecondsTheRequestCarried) {
    const struct {
        const char* name;
        // The path uses the hyphenated name and the body the camel-case one, as in display-off and
        // displayOff. Both must name the same action or the request is refused as a mismatch.
        const char* wire;
        const char* action;
        int status;
        PowerHistoryResult result;
        std::optional<int> seconds;
        bool failing = false;
    } rows[] = {
        {"stop with none running", "keep-awake-stop", "keepAwakeStop", 409, PowerHistoryResult::ignored, 5},
        {"lock performed", "lock", "lock", 200, PowerHistoryResult::performed, 7},
        {"going away, recorded after the answer", "shutdown", "shutdown", 200, PowerHistoryResult::performed,
         9},
        {"failed on the host", "display-off", "displayOff", 500, PowerHistoryResult::failed, 11, true},
        {"keep-awake performed", "keep-awake", "keepAwake", 200, PowerHistoryResult::performed, 600},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A server for each row keeps the throttle time, the failure flag and the history of one
        // row away from the next.
        ServerHarness h;
        h.env.actionFails = row.failing;
        EXPECT_EQ(post(h, row.wire, powerBody(QString::fromLatin1(row.action), kPeerId, row.seconds)),
                  row.status);
        // The shutdown row is recorded only after its answer has gone out, so its entry may not
        // exist when post() returns. For the other rows the condition already holds.
        ASSERT_TRUE(test::runLoopUntil([&] { return !h.env.history.empty(); }, 2s));
        EXPECT_EQ(h.env.history.back().result, row.result);
        EXPECT_EQ(h.env.history.back().seconds, row.seconds);
    }
    // A refusal before the checks passed names no duration, whatever the body said.
    ServerHarness h;
    EXPECT_EQ(post(h, "lock", powerBody("lock", kPeerId, 3)), 200);
    h.clock.advance(100ms);
    EXPECT_EQ(post(h, "lock", powerBody("lock", kPeerId, 3)), 429);
    EXPECT_FALSE(h.env.history.back().seconds.has_value());
}

TEST(PowerRouteTest, GoingAwayActionIsAnsweredBeforeTheExitAnnouncementAndTheHostCall) {
    ServerHarness h;
    test::TlsTestClient client(&h.peer());
    ASSERT_TRUE(client.connectTo(h.port));
    client.send(test::rawRequest("POST", "/kestro/remote/power/shutdown", powerBody("shutdown")));
    const auto response = client.readResponse();
    ASSERT_TRUE(response);
    // The body says accepted, not performed, because the answer leaves before the host has been
    // asked. An action such as lock answers performed instead.
    EXPECT_EQ(response->body, R"({"accepted":true})");
    ASSERT_TRUE(test::runLoopUntil([&] { return h.env.events.contains("host shutdown"); }, 2s));
    // Keeps only the three steps whose order matters, so that other recorded events cannot upset
    // the exact comparison.
    const QStringList order = h.env.events.filter(QRegularExpression("^(stop keep-awake|exit|host)"));
    EXPECT_EQ(order, (QStringList{"stop keep-awake before shutdown", "exit announcement", "host shutdown"}));
    EXPECT_EQ(h.env.notices.first(), "info: received shutdown from Laptop");
    // The fake records "host shutdown" as its call begins, so the history entry, which needs the
    // outcome, can still be on its way.
    ASSERT_TRUE(test::runLoopUntil([&] { return !h.env.history.empty(); }, 2s));
    EXPECT_EQ(h.env.history.back().result, PowerHistoryResult::performed);
    // The notice of the going-away action is posted once, when accepted.
    EXPECT_EQ(h.env.notices.filter("received").size(), 1);
}

// A keep-awake the host will not end fails the going-away request before anything is
// announced or performed, and says so in the history, the network log and a notice.
TEST(PowerRouteTest, KeepAwakeThatCannotBeStoppedFailsTheGoingAwayAction) {
    ServerHarness h;
    h.env.keepAwakeStopFails = true;
    // A sleep that goes well is answered 200 before the host acts. A 500 here shows that
    // keep-awake is stopped before the answer is sent.
    EXPECT_EQ(post(h, "sleep", powerBody("sleep")), 500);
    // The attempt to stop keep-awake is itself recorded as an event, so the pattern covers only
    // the exit announcement and the host call.
    EXPECT_EQ(h.env.events.filter(QRegularExpression("^(exit|host)")), QStringList{});
    ASSERT_EQ(h.env.history.size(), 1u);
    EXPECT_EQ(h.env.history[0].result, PowerHistoryResult::failed);
    EXPECT_EQ(h.env.history[0].reason, "server-error");
    EXPECT_EQ(h.env.history[0].alias, "Laptop");
    EXPECT_EQ(h.env.networkLog.last(),
              "[POWER] Failed to stop keep awake before sleep from Laptop: keep-awake held");
    // Comparing the whole list also proves that no "received" notice went out before the failure.
    EXPECT_EQ(h.env.notices, QStringList{"error: failed sleep from Laptop: keep-awake held"});
}

TEST(PowerRouteTest, MalformedBodiesAreRecordedAsIgnored) {
    ServerHarness h;
    // Each body breaks one thing. The action must be the camel-case name, so display-on is refused
    // in the body though it is right in a path. In the UTF-8 case the byte c3 opens a two-byte
    // sequence and 28 cannot continue it.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"missing ts", R"({"pairId":"0123456789abcdef0123456789abcdef","action":"lock"})"},
        {"ts as text", R"({"pairId":"0123456789abcdef0123456789abcdef","action":"lock","ts":"1"})"},
        {"wire name as action",
         R"({"pairId":"0123456789abcdef0123456789abcdef","action":"display-on","ts":1})"},
        {"unknown action", R"({"pairId":"0123456789abcdef0123456789abcdef","action":"hibernate","ts":1})"},
        {"pairId not hex", R"({"pairId":"' OR 1=1 --                     ","action":"lock","ts":1})"},
        {"invalid UTF-8",
         QByteArray("{\"pairId\":\"0123456789abcdef0123456789abcdef\",\"action\":\"lock\",\"ts\":1,"
                    "\"x\":\"\xc3\x28\"}")},
        {"not JSON", "lock please"},
    };
    for (const auto& [name, body] : cases) {
        // Emptied for each case, so the size check below counts only the entry of this body.
        h.env.history.clear();
        // The clock can stand still here: none of these requests is accepted, so no throttle time
        // is ever set and each gets 400, not 429.
        EXPECT_EQ(post(h, "lock", body), 400) << name;
        ASSERT_EQ(h.env.history.size(), 1u) << name;
        EXPECT_EQ(h.env.history[0].reason, "malformed") << name;
        // The alias comes from the matched favourite, and a body that cannot be read is not
        // matched to one.
        EXPECT_FALSE(h.env.history[0].alias.has_value()) << name;
    }
    EXPECT_TRUE(h.env.events.filter("host").isEmpty());
}

TEST(PowerRouteTest, CertificateMismatchIsTreatedAsUnpaired) {
    ServerHarness h;
    const auto response = h.send("POST", "/kestro/remote/power/lock", powerBody("lock"), &h.intruder());
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 401);
    // An unpaired caller leaves a network log line but no history entry, unlike a malformed body,
    // which is recorded.
    EXPECT_TRUE(h.env.history.empty());
    // The line names the address, not "Laptop", although the body carried the peer's id: without
    // the matching certificate the caller does not count as that device.
    EXPECT_EQ(h.env.networkLog.last(), "[TCP] Rejected /POWER:lock from 127.0.0.1: unpaired");
    EXPECT_TRUE(h.env.events.filter("host").isEmpty());
    // A favourite without a pairId of its own is not paired yet.
    h.env.favorites[0].pairId.reset();
    // The body and certificate are both right this time. What is missing is the favourite's
    // pairId, the one this side sends to the peer, so both directions must be set up before a
    // request is taken.
    EXPECT_EQ(post(h, "lock", powerBody("lock")), 401);
}

TEST(PowerRouteTest, ActionFailuresBecomeHistoryLogAndNotice) {
    ServerHarness h;
    h.env.actionFails = true;
    EXPECT_EQ(post(h, "lock", powerBody("lock")), 500);
    EXPECT_EQ(h.env.history.back().result, PowerHistoryResult::failed);
    EXPECT_EQ(h.env.history.back().reason, "server-error");
    // A host failure is recorded without a status code, while an unsupported action below is
    // recorded with its 501.
    EXPECT_FALSE(h.env.history.back().statusCode.has_value());
    EXPECT_EQ(h.env.networkLog.last(), "[POWER] Failed lock from Laptop: host refused");
    EXPECT_EQ(h.env.notices.last(), "error: failed lock from Laptop: host refused");
    h.env.actionFails = false;
    h.env.actionUnsupported = true;
    // Keeps the second request clear of the one-second throttle, so its 501 cannot turn into a
    // 429.
    h.clock.advance(1s);
    EXPECT_EQ(post(h, "lock", powerBody("lock")), 501);
    EXPECT_EQ(h.env.history.back().reason, "unsupported");
    EXPECT_EQ(h.env.history.back().statusCode, 501);
}

} // namespace
} // namespace tavrimex

// Every reason word of the protocol reaches its catalogue text; a word the catalogue has no
// text for is shown as it is.
TEST(PowerNoticesTest, ReasonWordsReachTheirCatalogueTexts) {
    // Several words differ from their key by more than spelling, such as rate-limit and
    // tooManyRequests, so the key cannot be derived from the word by changing its case.
    const std::pair<const char*, const char*> cases[] = {
        {"malformed", "malformed"},
        {"action-mismatch", "actionMismatch"},
        {"unpaired", "notPaired"},
        {"no-permission", "noPermission"},
        {"invalid-display-state", "invalidDisplayState"},
        {"invalid-state", "invalidState"},
        {"invalid-duration", "invalidDuration"},
        {"rate-limit", "tooManyRequests"},
        {"unsupported", "unsupported"},
        {"bad-request", "invalidRequest"},
        {"server-error", "serverError"},
        {"network-error", "unreachable"},
        {"request-failed", "requestFailed"},
    };
    for (const auto& [word, key] : cases) {
        const tavrimex::UiText text = tavrimex::reasonNotice(QString::fromLatin1(word));
        EXPECT_EQ(text.key, QStringLiteral("historyTab.reasons.") + QString::fromLatin1(key)) << word;
        // Looks the key up in the catalogue itself; the comparison above would also pass for a key
        // that has no text.
        EXPECT_TRUE(tavrimex::findKey(text.key)) << word;
    }
    // An unknown word gives an empty key and travels in the "text" argument, the form that
    // fakeText also reads as plain text.
    const tavrimex::UiText unknown = tavrimex::reasonNotice(QStringLiteral("app-exit"));
    EXPECT_TRUE(unknown.key.isEmpty());
    EXPECT_EQ(unknown.args.value(QStringLiteral("text")).toString(), QStringLiteral("app-exit"));
}
