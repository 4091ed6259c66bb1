/*
 * Runs the real network services on loopback with a scripted host behind them, so tests can send
 * actual requests without acting on the machine. Host calls arrive at one static entry point,
 * which records each one and then answers it, holds it or leaves it unanswered, as the test has
 * arranged. The harness builds settings, container, services and server in that order and takes
 * them down in reverse. Its pairing helper plays both the remote client and the approving user,
 * and the builders at the end make the JSON bodies for such requests.
 */
#include "services_fixture.h"

#include "async_test.h"
#include "core/persistence/init_persistence.h"
#include "core/records/json_mapping.h"
#include "core/settings/settings_notifier.h"
#include "network/server/server_notifier.h"
#include "tavrimex/method_reply.h"

#include <QTcpServer>

#include <algorithm>
#include <stdexcept>

namespace tavrimex::test {

FakeHost::FakeHost(engine::Messenger& messenger) {
    // The messenger hands `this` back to entry() as userData, so the object must keep its address
    // while the handler is registered.
    tvx_messenger_set_method_call_handler(engine::Messenger::toHandle(&messenger), kHostChannelName, &entry,
                                          this);
}

void FakeHost::failNext(const std::string& method, int times, const std::string& message) {
    // Replaces an earlier count instead of adding to it: 3 followed by 2 leaves two failures. Zero
    // turns the failures off.
    m_failures[method] = Failure{times, message};
}

std::vector<std::string> FakeHost::methods() const {
    std::vector<std::string> out;
    for (const auto& call : calls) {
        out.push_back(call.method);
    }
    return out;
}

int FakeHost::count(const std::string& method) const {
    return int(std::count_if(calls.begin(), calls.end(), [&](const auto& c) { return c.method == method; }));
}

// The order of the checks matters. The call is recorded first, so failed, held and unanswered
// calls count too. After that missing beats held, and held beats a planned failure, whose count is
// not used up meanwhile.
void FakeHost::entry(const uint8_t* call, size_t size, TvxReply* reply, void* userData) {
    auto* self = static_cast<FakeHost*>(userData);
    engine::MethodReply r(reply);
    const codec::MethodCall decoded = *codec::decodeMethodCall(codec::ByteView(call, size));
    self->calls.push_back(decoded);
    if (self->missing.count(decoded.method)) {
        return;
    }
    if (self->held.count(decoded.method)) {
        // Moving the reply out keeps it past this call, so releaseHeld() can still answer it.
        self->m_held.push_back(std::move(r));
        return;
    }
    if (auto it = self->m_failures.find(decoded.method);
        it != self->m_failures.end() && it->second.times > 0) {
        // With times = 2 the first two calls fail; the third finds 0 and gets the normal answer.
        --it->second.times;
        r.send(codec::MethodAnswer::error("windowsApiError", it->second.message));
        return;
    }
    if (decoded.method == "isDisplayOn") {
        r.send(codec::MethodAnswer::success(self->displayOn));
        return;
    }
    r.send(codec::MethodAnswer::success(true));
}

void FakeHost::releaseHeld() {
    // Taken out of the member first, so a call held while these answers go out joins the emptied
    // list, not the one being walked. Names stay in `held`, so later calls wait again. A held
    // isDisplayOn gets true whatever displayOn says.
    std::vector<engine::MethodReply> replies = std::move(m_held);
    m_held.clear();
    for (engine::MethodReply& reply : replies) {
        reply.send(codec::MethodAnswer::success(true));
    }
}

quint16 ServicesHarness::freePort() {
    // Port 0 makes the system pick an unused port. The probe closes on return, which leaves the
    // number for the server to bind.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

ServicesHarness::ServicesHarness(bool startServer, const QString& computerName, UiPort* ui) {
    // Make the certificates before any timed step (key generation takes a while).
    peer();
    intruder();
    PersistenceOptions options;
    options.folderPath = dir.appDataPath();
    options.computerName = [computerName] { return computerName; };
    StartupValues values;
    values.persistence = runTask(initPersistence(options), std::chrono::seconds(20));
    values.deviceRawInfo = DeviceInfo{DeviceType::linux, QStringLiteral("Linux")};
    container = std::make_unique<ProviderContainer>(std::move(values));
    port = freePort();
    // startServer() takes no port, so the settings must have it first. The member holds the same
    // number because send() and pair() dial it.
    runTask(container->settings().setPort(port));
    // Nothing here may reach the machine's real network: no multicast, no sweeps (and no
    // mDNS stack: the options below give none).
    runTask(container->settings().setMulticastScan(false));
    runTask(container->settings().setFullNetScan(false));
    runTask(container->settings().setMdnsScan(false));

    NetworkServicesOptions serviceOptions;
    serviceOptions.server.bindAddress = QHostAddress::LocalHost;
    serviceOptions.server.pairingDecisionTimeout = std::chrono::seconds(5);
    serviceOptions.keepAwakeSecondLength = std::chrono::milliseconds(1);
    // These two clocks move separately: `clock` through step(), `now` when a test assigns it. Both
    // are members of the harness, so the services must be gone before it is.
    serviceOptions.clock = &clock;
    serviceOptions.keepAwakeClock = [this] { return now; };
    serviceOptions.watchConnectivity = false;
    serviceOptions.nearby.startRefreshTimer = false;
    // Exit announcements go out whatever the settings say: here they find no interface.
    serviceOptions.multicast.interfaceLister = [] { return QList<MulticastInterface>{}; };
    services = std::make_unique<NetworkServices>(*container, channel, nullptr, ui, serviceOptions);
    if (startServer && !runTask(services->startServer())) {
        throw std::runtime_error("server did not start");
    }
}

// The services were built on *container, so they go first. The loop runs between the two resets so
// that late deletes happen while the container still exists.
ServicesHarness::~ServicesHarness() {
    runTask(services->stopServer());
    services.reset();
    // Let deferred deletes of the closed server and connections run.
    runLoopFor(std::chrono::milliseconds(5));
    container.reset();
}

std::optional<RawResponse> ServicesHarness::send(const QByteArray& method, const QByteArray& target,
                                                 const std::optional<QByteArray>& body,
                                                 const TestCertificate* identity) {
    return exchange(port, rawRequest(method, target, body), identity);
}

const TestCertificate& ServicesHarness::peer() const {
    return testCertificate(QStringLiteral("peer"));
}
const TestCertificate& ServicesHarness::intruder() const {
    return testCertificate(QStringLiteral("intruder"));
}

// Both ends run on one thread, so the order is fixed: send the request, run the loop until the
// server waits for a decision, approve, then read the response. Reading earlier would wait for an
// answer that this same thread has yet to cause.
QString ServicesHarness::pair() {
    TlsTestClient client(&peer());
    if (!client.connectTo(port)) {
        throw std::runtime_error("no connection");
    }
    client.send(rawRequest("POST", "/kestro/remote/pair", pairBody(peer().fingerprint)));
    const bool pending = runLoopUntil([&] {
        const auto& state = services->server().serverState();
        return state && state->pairResponseHandler.has_value();
    });
    if (!pending) {
        throw std::runtime_error("the pairing request never waited");
    }
    runTask(services->answerPendingPairing(true));
    const auto response = client.readResponse();
    if (!response || response->status != 200) {
        throw std::runtime_error("pairing failed");
    }
    return QString::fromStdString(json::parse(response->body).at("pairId").get<std::string>());
}

QByteArray registerBody(const QString& fingerprint, int port) {
    Json json{{"alias", "Laptop"},       {"deviceModel", "Windows"},
              {"deviceType", "windows"}, {"fingerprint", fingerprint.toStdString()},
              {"version", "P10"},        {"port", port}};
    json["macAddresses"] = Json::array({"11:22:33:44:55:66"});
    return json::dump(json);
}

QByteArray pairBody(const QString& fingerprint) {
    // registerBody() gives text; parsing it again nests it as an object, where the bare text would
    // become a JSON string.
    Json json{{"info", json::parse(registerBody(fingerprint))},
              {"pairId", "fedcba9876543210fedcba9876543210"}};
    return json::dump(json);
}

QByteArray powerBody(const QString& action, const QString& pairId, std::optional<std::int64_t> seconds) {
    // The timestamp is the instant at which the harness's `now` starts. Without a value, "seconds"
    // is left out entirely, not sent as null.
    Json json{{"pairId", pairId.toStdString()}, {"action", action.toStdString()}, {"ts", 1700000000000LL}};
    if (seconds) {
        json["seconds"] = *seconds;
    }
    return json::dump(json);
}

} // namespace tavrimex::test
