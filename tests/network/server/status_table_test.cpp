/*
 * Checks the server's routes mainly through a table in which a row prepares the fake environment,
 * sends one request under a chosen certificate and states the answer. Each row runs against a new
 * ServerHarness, so no row sees the effects of another. The power rows run a second time with a
 * history that cannot be written, to show that their answers stay the same. Separate tests cover
 * what one answer cannot show: log lines, side effects, HEAD requests, settings changed while
 * running and requests that outlive the server. The last test lets curl and openssl talk to the
 * server while the event loop keeps serving.
 */
#include "core/records/device_info.h"
#include "server_fixture.h"

#include "async_test.h"
#include "core/records/json_mapping.h"
#include "platform/this_platform.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <functional>

namespace tavrimex {
namespace {

using namespace std::chrono_literals;
using test::kAppToken;
using test::kPeerId;
using test::pairBody;
using test::powerBody;
using test::registerBody;
using test::ServerHarness;

// Chooses the client certificate only. The fingerprint in a body is chosen separately, which is
// how a row makes the two disagree.
enum class Who { nobody, peer, intruder };

// Filled by position, so a row that checks only a key must still give {} for the expected body
// before it.
struct Row {
    const char* name;
    std::function<void(ServerHarness&)> setup;
    QByteArray method;
    // Empty means the info route with the server's own fingerprint as deviceId. That value needs a
    // harness, so sendRow fills it in.
    QByteArray target;
    // A function, because fingerprints come from the harness, which does not exist yet when the
    // table is built.
    std::function<std::optional<QByteArray>(ServerHarness&)> body;
    Who who;
    int status;
    // Exact body, or empty to check only that it is JSON with the expected key.
    QByteArray expectedBody;
    // Looked up at the top level of the JSON answer, and only when it is set.
    const char* expectedKey = nullptr;
};

// An empty optional sends no body, which is not the same as sending an empty one.
auto noBody() {
    return [](ServerHarness&) { return std::optional<QByteArray>(); };
}
// The lambda keeps its own copy of the bytes, since it is called long after this function has
// returned.
auto fixedBody(QByteArray b) {
    return [b](ServerHarness&) { return std::optional<QByteArray>(b); };
}
// Here who selects the fingerprint claimed in the body, and nobody claims the peer's. A body from
// the peer sent under Who::intruder therefore gives the certificate mismatch row its 403.
auto helloFrom(Who who, QString version = "P10", std::optional<int> port = 41285) {
    return [=](ServerHarness& h) {
        const QString fp = who == Who::intruder ? h.intruder().fingerprint : h.peer().fingerprint;
        return std::optional<QByteArray>(registerBody(fp, version, port));
    };
}
// Claims the server's own fingerprint while the row sends the peer's certificate. The answer is
// 412, not 403, so self-discovery is checked before the certificate.
auto helloAsServer() {
    return [](ServerHarness& h) {
        return std::optional<QByteArray>(registerBody(h.serverIdentity().fingerprint));
    };
}
auto pairFrom(QString version = "P10") {
    return
        [=](ServerHarness& h) { return std::optional<QByteArray>(pairBody(h.peer().fingerprint, version)); };
}
auto nothing() {
    return [](ServerHarness&) {};
}
// The text goes in without escaping, so it must not contain quotes or backslashes.
QByteArray msg(const char* text) {
    return QByteArray(R"({"message":")") + text + R"("})";
}

// One byte more than 64 KiB. Spaces alone are not valid JSON either, so a 413 instead of a 400
// shows that the size is checked before the body is parsed.
const QByteArray kTooLarge(65537, ' ');

// Where a request has two things wrong, the status tells which check comes first, so changing the
// order of checks in a route can break rows here. The pairing rows hold refusals only, because a
// pairing that passes the checks waits for a decision and would not answer by itself.
std::vector<Row> rows() {
    const QByteArray power = "/kestro/remote/power/";
    // The peer identifies itself with the id of its favourite, not with the favourite's pairId,
    // which is the value for the other direction.
    const QByteArray pairQuery = "?pairId=" + kPeerId.toUtf8();
    auto notDiscoverable = [](ServerHarness& h) { h.env.discoverable = false; };
    // Takes away every permission but leaves the pairing intact, which separates a 403 for
    // permission from a 401 for an unpaired device.
    auto noPermissions = [](ServerHarness& h) { h.env.favorites[0].allowedPowerActions = 0; };
    // Power paths take the hyphenated names only, so keepAwake in a path is 404 although the
    // body's action is right. The port row uses P11 and still reaches the port check, while the
    // lower-case p10 is refused with 405. Sleep answers accepted because the host acts later; lock
    // answers performed.
    return {
        {"unknown path", nothing(), "GET", "/kestro/remote/nope", noBody(), Who::nobody, 404,
         "Route not found"},
        {"pair with GET", nothing(), "GET", "/kestro/remote/pair", noBody(), Who::nobody, 404,
         "Route not found"},
        {"info with a trailing slash", nothing(), "GET", "/kestro/remote/info/", noBody(), Who::nobody, 404,
         "Route not found"},
        {"failing host query", [](ServerHarness& h) { h.env.displayQueryFails = true; }, "GET",
         "/kestro/remote/display" + pairQuery, noBody(), Who::peer, 500, "Internal Server Error"},

        {"info",
         nothing(),
         "GET",
         "/kestro/remote/info?deviceId=x",
         noBody(),
         Who::nobody,
         200,
         {},
         "fingerprint"},
        {"info from itself", nothing(), "GET", "", noBody(), Who::nobody, 412, msg("Self-discovered")},
        {"info not discoverable", notDiscoverable, "GET", "/kestro/remote/info", noBody(), Who::nobody, 404,
         msg("Not available")},

        {"hello",
         nothing(),
         "POST",
         "/kestro/remote/hello",
         helloFrom(Who::peer),
         Who::peer,
         200,
         {},
         "fingerprint"},
        {"hello not discoverable", notDiscoverable, "POST", "/kestro/remote/hello", helloFrom(Who::peer),
         Who::peer, 404, msg("Not available")},
        {"hello too large", nothing(), "POST", "/kestro/remote/hello", fixedBody(kTooLarge), Who::peer, 413,
         msg("Request body too large")},
        {"hello malformed", nothing(), "POST", "/kestro/remote/hello", fixedBody(R"({"alias":"x"})"),
         Who::peer, 400, msg("Request body malformed")},
        {"hello from itself", nothing(), "POST", "/kestro/remote/hello", helloAsServer(), Who::peer, 412,
         msg("Self-discovered")},
        {"hello lower-case version", nothing(), "POST", "/kestro/remote/hello", helloFrom(Who::peer, "p10"),
         Who::peer, 405, msg("Not allowed")},
        {"hello without port", nothing(), "POST", "/kestro/remote/hello",
         helloFrom(Who::peer, "P10", std::nullopt), Who::peer, 400, msg("Sender port is invalid")},
        {"hello port 65536", nothing(), "POST", "/kestro/remote/hello", helloFrom(Who::peer, "P11", 65536),
         Who::peer, 400, msg("Sender port is invalid")},
        {"hello with another certificate", nothing(), "POST", "/kestro/remote/hello", helloFrom(Who::peer),
         Who::intruder, 403, msg("Certificate mismatch")},
        {"hello without certificate", nothing(), "POST", "/kestro/remote/hello", helloFrom(Who::peer),
         Who::nobody, 403, msg("Certificate mismatch")},

        {"pair not discoverable", notDiscoverable, "POST", "/kestro/remote/pair", pairFrom(), Who::peer, 404,
         msg("Not available")},
        {"pair blocked for unpaired",
         [](ServerHarness& h) {
             // The setting alone would not refuse this peer, which is paired by default, so its
             // pairId is removed as well. The answer is the same 404 that a hidden device gives.
             h.env.settings.blockUnpaired = true;
             h.env.favorites[0].pairId.reset();
         },
         "POST", "/kestro/remote/pair", pairFrom(), Who::peer, 404, msg("Not available")},
        {"pair too large", nothing(), "POST", "/kestro/remote/pair", fixedBody(kTooLarge), Who::peer, 413,
         msg("Request body too large")},
        {"pair malformed", nothing(), "POST", "/kestro/remote/pair", fixedBody("[]"), Who::peer, 400,
         msg("Request body malformed")},
        {"pair lower-case version", nothing(), "POST", "/kestro/remote/pair", pairFrom("p10"), Who::peer, 405,
         msg("Not allowed")},
        {"pair with another certificate", nothing(), "POST", "/kestro/remote/pair", pairFrom(), Who::intruder,
         403, msg("Certificate mismatch")},

        {"show", nothing(), "POST", "/kestro/remote/show?token=" + kAppToken.toUtf8(), noBody(), Who::nobody,
         200, "{}"},
        {"show wrong token", nothing(), "POST", "/kestro/remote/show?token=guess", noBody(), Who::nobody, 403,
         "{}"},
        {"show without token", nothing(), "POST", "/kestro/remote/show", noBody(), Who::nobody, 403, "{}"},

        {"display", nothing(), "GET", "/kestro/remote/display" + pairQuery, noBody(), Who::peer, 200,
         R"({"displayOn":true})"},
        {"display unknown display state", [](ServerHarness& h) { h.env.displayOn.reset(); }, "GET",
         "/kestro/remote/display" + pairQuery, noBody(), Who::peer, 200, R"({"displayOn":null})"},
        {"display without pairId", nothing(), "GET", "/kestro/remote/display", noBody(), Who::peer, 401,
         msg("Unpaired devices")},
        {"display with another certificate", nothing(), "GET", "/kestro/remote/display" + pairQuery, noBody(),
         Who::intruder, 401, msg("Unpaired devices")},
        {"display no permission", noPermissions, "GET", "/kestro/remote/display" + pairQuery, noBody(),
         Who::peer, 403, msg("No permission for display")},

        {"keep-awake", nothing(), "GET", "/kestro/remote/keep-awake" + pairQuery, noBody(), Who::peer, 200,
         R"({"active":false,"endsAt":null})"},
        {"keep-awake active", [](ServerHarness& h) { h.env.keepAwakeEndsAt = 1700000060000LL; }, "GET",
         "/kestro/remote/keep-awake" + pairQuery, noBody(), Who::peer, 200,
         R"({"active":true,"endsAt":1700000060000})"},
        {"keep-awake unknown pairId", nothing(), "GET",
         "/kestro/remote/keep-awake?pairId=00000000000000000000000000000000", noBody(), Who::peer, 401,
         msg("Unpaired devices")},
        {"keep-awake no permission", noPermissions, "GET", "/kestro/remote/keep-awake" + pairQuery, noBody(),
         Who::peer, 403, msg("No permission for keep-awake")},

        {"power sleep", nothing(), "POST", power + "sleep", fixedBody(powerBody("sleep")), Who::peer, 200,
         R"({"accepted":true})"},
        {"power lock", nothing(), "POST", power + "lock", fixedBody(powerBody("lock")), Who::peer, 200,
         R"({"performed":true})"},
        {"power wake", nothing(), "POST", power + "wake", fixedBody(powerBody("wake")), Who::peer, 404,
         msg("Unknown power action")},
        {"power value name in path", nothing(), "POST", power + "keepAwake",
         fixedBody(powerBody("keepAwake", kPeerId, 60)), Who::peer, 404, msg("Unknown power action")},
        {"power too large", nothing(), "POST", power + "lock", fixedBody(kTooLarge), Who::peer, 413,
         msg("Request body too large")},
        {"power malformed", nothing(), "POST", power + "lock", fixedBody("{}"), Who::peer, 400,
         msg("Request body malformed")},
        {"power mismatch", nothing(), "POST", power + "display-off", fixedBody(powerBody("sleep")), Who::peer,
         400, msg("Power action mismatch")},
        {"power unknown pairId", nothing(), "POST", power + "lock",
         fixedBody(powerBody("lock", "00000000000000000000000000000000")), Who::peer, 401,
         msg("Unpaired devices")},
        {"power with another certificate", nothing(), "POST", power + "lock", fixedBody(powerBody("lock")),
         Who::intruder, 401, msg("Unpaired devices")},
        {"power without certificate", nothing(), "POST", power + "lock", fixedBody(powerBody("lock")),
         Who::nobody, 401, msg("Unpaired devices")},
        {"power no permission", noPermissions, "POST", power + "display-on",
         fixedBody(powerBody("displayOn")), Who::peer, 403, msg("No permission for display-on")},
        {"power bad duration", nothing(), "POST", power + "keep-awake",
         fixedBody(powerBody("keepAwake", kPeerId, 59)), Who::peer, 400, msg("Invalid keep-awake duration")},
        {"power stop without keep-awake", nothing(), "POST", power + "keep-awake-stop",
         fixedBody(powerBody("keepAwakeStop")), Who::peer, 409,
         R"({"message":"Invalid keep-awake state","code":"invalid-state"})"},
        {"power host failure", [](ServerHarness& h) { h.env.actionFails = true; }, "POST", power + "lock",
         fixedBody(powerBody("lock")), Who::peer, 500, msg("Label lock failed")},
        {"power unsupported", [](ServerHarness& h) { h.env.actionUnsupported = true; }, "POST",
         power + "display-off", fixedBody(powerBody("displayOff")), Who::peer, 501,
         msg("Label displayOff is not supported on this platform")},
    };
}

std::optional<test::RawResponse> sendRow(ServerHarness& h, const Row& row) {
    QByteArray target = row.target;
    if (target.isEmpty()) {
        target = "/kestro/remote/info?deviceId=" + h.serverIdentity().fingerprint.toUtf8();
    }
    // A null identity connects without a client certificate.
    const test::TestCertificate* identity = row.who == Who::peer       ? &h.peer()
                                            : row.who == Who::intruder ? &h.intruder()
                                                                       : nullptr;
    return h.send(row.method, target, row.body(h), identity);
}

TEST(StatusTableTest, EveryRouteAnswersItsStatusAndBody) {
    for (const Row& row : rows()) {
        ServerHarness h;
        // Applied after the server has started, so the flags and settings a row changes must take
        // effect on a running server.
        row.setup(h);
        const auto response = sendRow(h, row);
        // Ends the test at the first row without an answer, since the lines below dereference the
        // response.
        ASSERT_TRUE(response) << row.name;
        EXPECT_EQ(response->status, row.status) << row.name;
        if (!row.expectedBody.isEmpty()) {
            EXPECT_EQ(response->body, row.expectedBody) << row.name;
        }
        if (row.expectedKey) {
            EXPECT_TRUE(json::parse(response->body).contains(row.expectedKey)) << row.name;
        }
        // The status alone is not enough: other 404 answers, such as "Unknown power action", are
        // JSON. Only the unknown-route text is plain.
        const bool plain = row.status == 404 && row.expectedBody == "Route not found";
        const bool plain500 = row.expectedBody == "Internal Server Error";
        // Works in both directions: the two plain answers must not claim to be JSON, and every
        // other row must, even one that checks only its status and a key.
        EXPECT_EQ(response->headers.value("content-type").startsWith("application/json"),
                  !(plain || plain500))
            << row.name;
    }
}

// Pins: while the disk was full every power request whose outcome is recorded before its
// answer (a refusal, a performed or failed action) was answered 500 instead.
TEST(StatusTableTest, PowerAnswersStayTheirOwnWhenTheHistoryCannotBeWritten) {
    for (const Row& row : rows()) {
        // Other routes are left out, as the fault concerns requests that write history.
        if (!row.target.startsWith("/kestro/remote/power/")) {
            continue;
        }
        ServerHarness h;
        row.setup(h);
        h.env.historyFails = true;
        const auto response = sendRow(h, row);
        ASSERT_TRUE(response) << row.name;
        EXPECT_EQ(response->status, row.status) << row.name;
        // Compared without a test for emptiness, because every power row states its exact body. A
        // power row that gave only a key would fail here.
        EXPECT_EQ(response->body, row.expectedBody) << row.name;
    }
}

TEST(StatusTableTest, HeadRunsTheGetHandlerAndDropsTheBody) {
    ServerHarness h;
    // The last target has no pairId and gets 401, so HEAD passes through the same pairing check as
    // GET.
    for (const auto& [target, status] :
         std::vector<std::pair<QByteArray, int>>{{"/kestro/remote/info?deviceId=x", 200},
                                                 {"/kestro/remote/display?pairId=" + kPeerId.toUtf8(), 200},
                                                 {"/kestro/remote/keep-awake", 401}}) {
        const auto response = h.send("HEAD", target, std::nullopt, &h.peer(), true);
        ASSERT_TRUE(response) << target.constData();
        EXPECT_EQ(response->status, status) << target.constData();
        EXPECT_TRUE(response->body.isEmpty());
        // The length given is that of the empty body, not the length the GET answer would have.
        EXPECT_EQ(response->headers.value("content-length"), "0");
    }
}

TEST(StatusTableTest, ShowAnswersOnlyLoopbackAndRaisesTheWindow) {
    ServerHarness h;
    // Sent without a certificate: this route goes by the token in the query. The answer is
    // dereferenced directly, so the server must reply.
    ASSERT_EQ(h.send("POST", "/kestro/remote/show?token=" + kAppToken.toUtf8())->status, 200);
    EXPECT_TRUE(h.env.events.contains("showAppWindow"));
    // The token is a setting; the fixed default is only its default.
    h.env.settings.showToken = QStringLiteral("changed");
    // The setting was changed after the start and applies at once, so the token is read for each
    // request, not kept from when the server started.
    EXPECT_EQ(h.send("POST", "/kestro/remote/show?token=" + kAppToken.toUtf8())->status, 403);
    EXPECT_EQ(h.send("POST", "/kestro/remote/show?token=changed")->status, 200);
}

// Pins: an info request whose server went while it read the MAC addresses went on logging and
// contacting the announcer through the gone controller.
TEST(StatusTableTest, AnInfoRequestOutlivedByItsServerDoesNothingMore) {
    ServerHarness h;
    // Holds the request inside macAddresses() for 300 ms of real time, long enough to remove the
    // server under it.
    h.env.macDelay = 300ms;
    test::TlsTestClient client;
    ASSERT_TRUE(client.connectTo(h.port));
    // Asks for both effects the test looks for: the log line and, through announce with a usable
    // port, a contact.
    client.send(test::rawRequest("GET", "/kestro/remote/info?deviceId=x&announce&port=41000"));
    // Lets the request reach the server and begin its wait; 200 ms of the delay should then
    // remain, well within the 500 ms that follow the reset.
    test::runLoopFor(100ms);
    h.notifier.reset();
    test::runLoopFor(500ms);
    EXPECT_TRUE(h.env.networkLog.filter("Received /INFO").isEmpty());
    EXPECT_TRUE(h.env.events.filter("contact").isEmpty());
}

TEST(StatusTableTest, InfoAnnouncesAndDescribesThisInstallation) {
    ServerHarness h;
    // Another device's fingerprint as deviceId avoids the self-discovery answer. No port is given,
    // and the log line and the contact below show that the server's own port is used instead.
    auto response =
        h.send("GET", "/kestro/remote/info?deviceId=" + h.peer().fingerprint.toUtf8() + "&announce");
    ASSERT_TRUE(response);
    const RegisterDto dto = registerDtoFromJson(json::parse(response->body));
    EXPECT_EQ(dto.alias, "Desk");
    EXPECT_EQ(dto.fingerprint, h.serverIdentity().fingerprint);
    EXPECT_EQ(dto.port, h.port);
    EXPECT_EQ(dto.version, "P10");
    EXPECT_EQ(dto.deviceType, readPlatformDeviceInfo().deviceType) << "this build describes its own platform";
    EXPECT_EQ(dto.macAddresses, QStringList{"AA:BB:CC:DD:EE:FF"});
    EXPECT_EQ(h.env.networkLog.last(), QStringLiteral("[TCP] Received /INFO from 127.0.0.1:%1").arg(h.port));
    EXPECT_TRUE(h.env.events.contains(QStringLiteral("contact 127.0.0.1:%1").arg(h.port)));

    // The first request did record a contact, so the list is emptied before checking that the next
    // two record none.
    h.env.events.clear();
    // Text that is not a number is logged as "invalid" and 0 is logged as it stands. Neither is a
    // port that can be reached, so the request is logged but nobody is contacted.
    h.send("GET", "/kestro/remote/info?announce&port=abc");
    EXPECT_EQ(h.env.networkLog.last(), "[TCP] Received /INFO from 127.0.0.1:invalid");
    h.send("GET", "/kestro/remote/info?announce=1&port=0");
    EXPECT_EQ(h.env.networkLog.last(), "[TCP] Received /INFO from 127.0.0.1:0");
    EXPECT_TRUE(h.env.events.filter("contact").isEmpty());

    h.env.settings.allowWakeOnLan = false;
    response = h.send("GET", "/kestro/remote/info");
    // With Wake-on-LAN switched off the field is null, not an empty list and not missing.
    EXPECT_TRUE(json::parse(response->body).at("macAddresses").is_null());
}

TEST(StatusTableTest, HelloStoresThePeerAndLogsIt) {
    ServerHarness h;
    const auto response =
        h.send("POST", "/kestro/remote/hello", registerBody(h.peer().fingerprint), &h.peer());
    ASSERT_TRUE(response);
    ASSERT_EQ(response->status, 200);
    ASSERT_EQ(h.env.hellos.size(), 1u);
    // The body has no address field, so this one was taken from the connection.
    EXPECT_EQ(h.env.hellos[0].ip, "127.0.0.1");
    EXPECT_EQ(h.env.hellos[0].fingerprint, h.peer().fingerprint);
    EXPECT_EQ(h.env.networkLog.last(),
              "[TCP] Received /HELLO from Laptop, 127.0.0.1: Wake-on-LAN enabled, MAC 11:22:33:44:55:66");
}

// Every text of a hello and of a pairing request carries a line break: none reaches the
// network log as one (the lines of the routes that quote a peer's texts).
TEST(StatusTableTest, APeersTextsNeverBreakALogLine) {
    ServerHarness h;
    // Starts with a line feed and ends with a carriage return, so both characters are tried.
    // Written raw, the middle would appear as an approval line of its own.
    const std::string forged = "\n[TCP] Approved pairing with Forged, 10.0.0.66\r";
    Json info = json::parse(registerBody(h.peer().fingerprint));
    info["alias"] = "Laptop" + forged;
    info["deviceModel"] = "Windows" + forged;
    info["version"] = "P10" + forged;
    info["macAddresses"] = Json::array({"11:22:33:44:55:66" + forged});
    // Only an answer is required, not a particular status: the altered version may be refused, and
    // it is the log that matters.
    ASSERT_TRUE(h.send("POST", "/kestro/remote/hello", json::dump(info), &h.peer()));
    test::TlsTestClient pairing(&h.peer());
    ASSERT_TRUE(pairing.connectTo(h.port));
    // Sent through a raw client because the answer comes only after the decision, which this same
    // test has to give.
    pairing.send(
        test::rawRequest("POST", "/kestro/remote/pair",
                         json::dump(Json{{"info", info}, {"pairId", test::kPeerPairId.toStdString()}})));
    // answerPendingPairing needs a request that is already waiting. The handler appears in the
    // server state once the pairing has got that far.
    ASSERT_TRUE(test::runLoopUntil(
        [&] { return h.notifier->serverState() && h.notifier->serverState()->pairResponseHandler; },
        std::chrono::seconds(3)));
    h.notifier->answerPendingPairing(true);
    ASSERT_TRUE(pairing.readResponse());
    // Guards the loop below, which would pass without checking anything if the log were empty.
    ASSERT_GE(h.env.networkLog.size(), 3) << h.env.networkLog.join(QLatin1Char('|')).toStdString();
    for (const QString& line : h.env.networkLog) {
        EXPECT_FALSE(line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')))
            << line.toStdString();
    }
}

} // namespace
} // namespace tavrimex

namespace tavrimex {
namespace {

// Runs a command line tool against the server without blocking the loop that serves it.
std::optional<QByteArray> runTool(const QString& program, const QStringList& arguments,
                                  const QByteArray& input = {}) {
    // Returns what the tool wrote to standard output, or nothing if it did not start or ran past
    // its time. The exit code is not looked at.
    QProcess process;
    process.start(program, arguments);
    // UnknownError is what QProcess reports while nothing has gone wrong, so any other value ends
    // the wait early, for example when the program is not found.
    if (!test::runLoopUntil(
            [&] { return process.state() == QProcess::Running || process.error() != QProcess::UnknownError; },
            std::chrono::seconds(5)) ||
        process.error() == QProcess::FailedToStart) {
        return std::nullopt;
    }
    process.write(input);
    // Signals the end of input, without which a tool that reads standard input could wait for
    // more.
    process.closeWriteChannel();
    // The server runs on this same event loop, so waitForFinished would block it and the tool
    // would never get its answer.
    if (!test::runLoopUntil([&] { return process.state() == QProcess::NotRunning; },
                            std::chrono::seconds(10))) {
        process.kill();
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

TEST(StandardClientsTest, CurlAndOpensslTalkToTheServer) {
    test::ServerHarness h;
    const QString base = QStringLiteral("https://127.0.0.1:%1").arg(h.port);
    // The option -k accepts a certificate no authority has signed, and -w adds the status on a
    // line of its own after the body, which is why the output must end in a line break and 200.
    const auto info =
        runTool(QStringLiteral("curl"), {"-sk", "-w", "\n%{http_code}", base + "/kestro/remote/info"});
    if (!info) {
        GTEST_SKIP() << "curl is not installed";
    }
    EXPECT_TRUE(info->endsWith("\n200")) << info->constData();
    EXPECT_TRUE(info->contains("\"fingerprint\""));
    // With -d curl sends a POST. The body is thrown away, so the output is the status alone.
    const auto hello = runTool(QStringLiteral("curl"),
                               {"-sk", "-o", "/dev/null", "-w", "%{http_code}", base + "/kestro/remote/hello",
                                "-d", QString::fromUtf8(test::registerBody(h.peer().fingerprint))});
    // Without the peer's certificate the hello is refused.
    ASSERT_TRUE(hello);
    EXPECT_EQ(*hello, "403");
    // Connection: close makes the server end the exchange, which lets openssl finish. With -quiet
    // the session details stay out of the output, so it begins with the status line.
    const auto handshake =
        runTool(QStringLiteral("openssl"),
                {"s_client", "-connect", QStringLiteral("127.0.0.1:%1").arg(h.port), "-quiet"},
                "GET /kestro/remote/nope HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    // Only a missing curl skips this test; without openssl it fails here.
    ASSERT_TRUE(handshake);
    EXPECT_TRUE(handshake->startsWith("HTTP/1.1 404")) << handshake->constData();
}

} // namespace
} // namespace tavrimex
