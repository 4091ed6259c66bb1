// Every route of the server, reached with any method, target and JSON body, as a peer on the
// LAN would reach it, but without sockets: the request is framed from HTTP bytes and handed
// to the same router and controllers the server builds, over the fake environment of the
// server tests. Input: one flags byte, then "METHOD TARGET" up to the first newline, then
// the body.
//   flags bit 0: the user approves a pairing request
//   flags bits 1-2: client certificate 0 none, 1 the paired peer's, 2 someone else's
//   flags bit 3: the request comes from loopback (else from a LAN address)
//   flags bit 4: discoverable; bit 5: block unpaired senders; bit 6: no favourites
#include "async_test.h"
#include "fuzz_support.h"
#include "network/http/http_request_framer.h"
#include "network/server/pairing_controller.h"
#include "network/server/power_controller.h"
#include "network/server/router.h"
#include "server_fixture.h"

#include <QTimer>

using namespace tavrimex;

namespace {

// The published state, with the user answering a pairing request as soon as it shows.
class StateAccess : public ServerStateAccess {
public:
    explicit StateAccess(bool approve) : m_approve(approve) {
        ServerState running;
        running.alias = QStringLiteral("Desk");
        running.port = kDefaultServerPort;
        m_state = running;
    }
    const std::optional<ServerState>& serverState() const override { return m_state; }
    void updateServerState(const std::function<ServerState(const ServerState&)>& fn) override {
        if (!m_state) {
            return;
        }
        m_state = fn(*m_state);
        if (m_state->pairResponseHandler && !m_state->pairResponseHandler->isClosed()) {
            PairingDecision decision = *m_state->pairResponseHandler;
            const bool approve = m_approve;
            QTimer::singleShot(0, [decision, approve]() mutable { decision.answer(approve); });
        }
    }

private:
    bool m_approve;
    std::optional<ServerState> m_state;
};

std::optional<HttpRequest> frameRequest(const QByteArray& requestLine, const QByteArray& body) {
    HttpRequestFramer framer;
    framer.append(requestLine + " HTTP/1.1\r\nHost: h\r\nContent-Length: " + QByteArray::number(body.size()) +
                  "\r\n\r\n" + body);
    const auto outcome = framer.parse();
    if (outcome != HttpRequestFramer::Outcome::request &&
        outcome != HttpRequestFramer::Outcome::bodyTooLarge) {
        return std::nullopt;
    }
    return framer.framedRequest().request;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::ensureApplication();
    // Make the test certificates once, before the first input.
    test::testCertificate(QStringLiteral("server"));
    test::testCertificate(QStringLiteral("peer"));
    test::testCertificate(QStringLiteral("intruder"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint8_t flags = data[0];
    const QByteArray rest = fuzz::bytesOf(data + 1, size - 1);
    const qsizetype newline = rest.indexOf('\n');
    const QByteArray requestLine = newline < 0 ? rest : rest.left(newline);
    const QByteArray body = newline < 0 ? QByteArray() : rest.mid(newline + 1);
    if (requestLine.contains('\r')) {
        return 0;
    }
    auto request = frameRequest(requestLine, body);
    if (!request) {
        return 0;
    }
    switch ((flags >> 1) & 3) {
    case 1:
        request->peerFingerprint = test::testCertificate(QStringLiteral("peer")).fingerprint;
        break;
    case 2:
        request->peerFingerprint = test::testCertificate(QStringLiteral("intruder")).fingerprint;
        break;
    default:
        break;
    }
    request->remoteAddress =
        QHostAddress((flags & 8) ? QStringLiteral("127.0.0.1") : QStringLiteral("192.168.1.20"));

    test::FakeClock clock;
    test::FakeEnvironment env;
    env.discoverable = (flags & 16) != 0;
    env.settings.blockUnpaired = (flags & 32) != 0;
    if (flags & 64) {
        env.favorites.clear();
    }
    const ServerEnvironment environment = env.environment();
    StateAccess access((flags & 1) != 0);
    const auto server = test::testCertificate(QStringLiteral("server"));
    HttpResponse response;
    {
        PairingController pairing(access, pairingPorts(environment), clock, std::chrono::milliseconds(50));
        PowerController power(powerPorts(environment), clock);
        Router router;
        pairing.registerRoutes(
            router, ServerRunValues{QStringLiteral("Desk"), server.fingerprint, kDefaultServerPort});
        power.registerRoutes(router);
        // A route that throws on a peer's input escapes here and counts as a finding.
        response = test::runTask(router.handle(std::move(*request)), std::chrono::seconds(5));
        if (response.status < 200 || response.status > 599) {
            fuzz::fail("an answer without a valid status");
        }
        if (response.afterSent) {
            response.afterSent();
        }
        test::runLoopFor(std::chrono::milliseconds(0));
    }
    return 0;
}
