/*
 * Gives the server tests one object that stands in for the app-side interfaces and a harness that
 * runs a ServerNotifier against it on loopback. The server works through pointers to that object,
 * so a test steers it by setting fields and reads the results from the same place. Flags and
 * delays make the coroutine fakes throw or suspend at a chosen point. The harness makes
 * certificates first, then starts the server on a free port, and on destruction stops it before
 * its last deletes run. The body builders at the end write the JSON a peer would send.
 */
#include "server_fixture.h"

#include "async_test.h"
#include "core/records/json_mapping.h"

#include <QCoroTimer>
#include <QTcpServer>

namespace tavrimex::test {

namespace {
// Finishes without suspending, for fakes that must return a task but have nothing to do.
QCoro::Task<> done() {
    co_return;
}
} // namespace

FakeEnvironment::FakeEnvironment() {
    settings.deviceName = QStringLiteral("Desk");
    settings.showToken = kAppToken;
    FavoriteDevice paired;
    paired.id = kPeerId;
    // Must use the same certificate name as ServerHarness::peer(). Requests are matched by this
    // fingerprint as well as by id, so a different name would make the peer unpaired in every
    // test.
    paired.fingerprint = testCertificate(QStringLiteral("peer")).fingerprint;
    paired.ip = QStringLiteral("127.0.0.1");
    paired.port = 41285;
    paired.alias = QStringLiteral("Laptop");
    paired.deviceType = DeviceType::windows;
    paired.pairId = kPeerPairId;
    favorites.push_back(paired);
}

// Each pointer leads to this one object, which must therefore outlive the server. The harness
// ensures that by declaring env before notifier, since members are destroyed in reverse order.
ServerEnvironment FakeEnvironment::environment() {
    ServerEnvironment env;
    env.settings = this;
    env.installation = this;
    env.peers = this;
    env.networkLog = this;
    env.history = this;
    env.notices = this;
    env.host = this;
    env.keepAwake = this;
    env.exitAnnouncer = this;
    env.ui = this;
    env.mdns = this;
    return env;
}

// Uses the name that ServerHarness::serverIdentity() uses, so tests can compare the fingerprint in
// an answer with the harness's own.
ServerIdentity FakeEnvironment::identity() const {
    const auto& c = testCertificate(QStringLiteral("server"));
    return ServerIdentity{c.keyPem, c.certificatePem, c.fingerprint};
}

QCoro::Task<QStringList> FakeEnvironment::macAddresses() {
    // With no delay set the coroutine does not suspend here, so ordinary tests gain no extra turn
    // of the event loop.
    if (macDelay.count() > 0) {
        co_await QCoro::sleepFor(macDelay);
    }
    co_return QStringList{QStringLiteral("AA:BB:CC:DD:EE:FF")};
}

std::optional<FavoriteDevice> FakeEnvironment::favoriteById(const QString& id) const {
    for (const auto& f : favorites) {
        if (f.id == id) {
            return f;
        }
    }
    return std::nullopt;
}

std::optional<FavoriteDevice> FakeEnvironment::favoriteByFingerprint(const QString& fingerprint) const {
    for (const auto& f : favorites) {
        if (f.fingerprint == fingerprint) {
            return f;
        }
    }
    return std::nullopt;
}

QCoro::Task<> FakeEnvironment::acceptHello(Device device, RegisterDto) {
    hellos.push_back(device);
    co_return;
}

void FakeEnvironment::contactAnnouncingPeer(const QString& ip, int port, const std::optional<QString>&) {
    events << QStringLiteral("contact %1:%2").arg(ip).arg(port);
}

QCoro::Task<> FakeEnvironment::storeFavorite(FavoriteDevice favorite) {
    // Thrown before the event and the list change, so a failed write leaves no trace. The
    // exception reaches the server when it awaits the task.
    if (storeFails) {
        throw std::runtime_error("disk full");
    }
    events << QStringLiteral("store ") + favorite.fingerprint;
    // The fingerprint is the key: storing a known device again replaces its entry, and only an
    // unknown one is appended.
    for (auto& f : favorites) {
        if (f.fingerprint == favorite.fingerprint) {
            f = favorite;
            co_return;
        }
    }
    favorites.push_back(favorite);
}

QCoro::Task<> FakeEnvironment::removeFavorite(QString fingerprint) {
    std::erase_if(favorites, [&](const FavoriteDevice& f) { return f.fingerprint == fingerprint; });
    co_return;
}

QCoro::Task<> FakeEnvironment::recordIncoming(QList<PowerHistoryEntry> entries) {
    if (historyFails) {
        throw std::runtime_error("disk full");
    }
    // Counts successful calls, not entries: a batch of three entries adds one. A failing write
    // throws before this and is not counted.
    ++historyWrites;
    history.insert(history.end(), entries.begin(), entries.end());
    co_return;
}

QString FakeEnvironment::actionLabel(PowerAction action) const {
    return QStringLiteral("Label ") + powerActionName(action);
}

// Takes the action from the last part of the key and resolves a nested error by calling itself.
// For example, notifications.failed.lock with device Laptop and the error
// historyTab.reasons.tooManyRequests gives "failed lock from Laptop: reason tooManyRequests". An
// error that cannot be read gives an empty ending, and a key with no known prefix is returned as
// it is.
QString fakeText(const UiText& text) {
    if (text.key.isEmpty()) {
        return text.args.value(QStringLiteral("text")).toString();
    }
    const QString action = text.key.section(QLatin1Char('.'), -1);
    const QString device = text.args.value(QStringLiteral("device")).toString();
    if (text.key.startsWith(QLatin1String("powerActions.received."))) {
        return QStringLiteral("received %1 from %2").arg(action, device);
    }
    if (text.key.startsWith(QLatin1String("notifications.failed."))) {
        const std::optional<UiText> error = UiText::fromNested(text.args.value(QStringLiteral("error")));
        return QStringLiteral("failed %1 from %2: %3")
            .arg(action, device, error ? fakeText(*error) : QString());
    }
    if (text.key.startsWith(QLatin1String("historyTab.reasons."))) {
        return QStringLiteral("reason ") + action;
    }
    return text.key;
}

// Two different troubles can be set: an empty displayOn means the state is unknown, which is a
// valid answer, while displayQueryFails makes the query itself throw.
QCoro::Task<std::optional<bool>> FakeEnvironment::queryDisplayOn() {
    if (displayQueryFails) {
        throw std::runtime_error("channel error");
    }
    co_return displayOn;
}

QCoro::Task<> FakeEnvironment::executeLocalPowerAction(PowerAction action) {
    // Recorded before any failure, so tests can see that the host was asked even when it refused.
    // If both failure flags are set, unsupported wins, and only a successful action waits for
    // hostDelay.
    events << QStringLiteral("host ") + powerActionName(action);
    if (actionUnsupported) {
        throw PowerActionUnsupported("not implemented");
    }
    if (actionFails) {
        throw std::runtime_error("host refused");
    }
    if (hostDelay.count() > 0) {
        co_await QCoro::sleepFor(hostDelay);
    }
}

QCoro::Task<> FakeEnvironment::sendExitAnnouncement() {
    events << QStringLiteral("exit announcement");
    co_return;
}

QCoro::Task<> FakeEnvironment::start(std::int64_t seconds, QString requester) {
    events << QStringLiteral("keep-awake %1 for %2").arg(seconds).arg(requester);
    // Counts from a fixed base instead of the current time, so 60 seconds always gives
    // 1700000060000.
    keepAwakeEndsAt = 1700000000000LL + seconds * 1000;
    co_return;
}

QCoro::Task<bool> FakeEnvironment::stop() {
    const bool wasActive = keepAwakeEndsAt.has_value();
    keepAwakeEndsAt.reset();
    co_return wasActive;
}

// On failure the exception leaves keepAwakeEndsAt set, so keep-awake still counts as active.
QCoro::Task<> FakeEnvironment::stopBeforePowerAction(PowerAction action) {
    events << QStringLiteral("stop keep-awake before ") + powerActionName(action);
    if (keepAwakeStopFails) {
        throw std::runtime_error("keep-awake held");
    }
    keepAwakeEndsAt.reset();
    co_return;
}

QCoro::Task<bool> FakeEnvironment::confirm(ConfirmRequest) {
    co_return false;
}
QCoro::Task<> FakeEnvironment::stopAdvertising() {
    return done();
}
QCoro::Task<> FakeEnvironment::stopBrowsing() {
    return done();
}

ServerNotifierOptions ServerHarness::defaultOptions() {
    ServerNotifierOptions options;
    options.bindAddress = QHostAddress::LocalHost;
    options.pairingDecisionTimeout = std::chrono::milliseconds(400);
    // Refusals one write each, as they are while no flood comes in.
    options.refusalWriteGap = std::chrono::milliseconds(0);
    return options;
}

// Port 0 lets the system choose a free port. The probe closes on return, which lets the server
// bind that port.
quint16 ServerHarness::freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The notifier is built from state, env and clock, so these must stay declared before it in the
// class.
ServerHarness::ServerHarness(ServerNotifierOptions options)
    : notifier(std::make_unique<ServerNotifier>(state, env.environment(), clock, std::move(options))) {
    // Make the certificates before any timed step (key generation takes a while).
    peer();
    intruder();
    port = freePort();
    // Holds the result of the start and hides the member of the same name for the rest of the
    // constructor.
    const auto state = runTask(notifier->startServer(QStringLiteral("Desk"), port));
    if (!state) {
        // The destructor does not run for an object whose constructor throws; the members are
        // still destroyed, and the test fails with this message.
        throw std::runtime_error("server did not start");
    }
}

ServerHarness::~ServerHarness() {
    // Null when a test has already destroyed the server to see what outlives it.
    if (notifier) {
        runTask(notifier->stopServer());
    }
    notifier.reset();
    // Let deferred deletes of the closed server run.
    runLoopFor(std::chrono::milliseconds(5));
}

std::optional<RawResponse> ServerHarness::send(const QByteArray& method, const QByteArray& target,
                                               const std::optional<QByteArray>& body,
                                               const TestCertificate* identity, bool head) {
    return exchange(port, rawRequest(method, target, body), identity, head);
}

const TestCertificate& ServerHarness::serverIdentity() const {
    return testCertificate(QStringLiteral("server"));
}
const TestCertificate& ServerHarness::peer() const {
    return testCertificate(QStringLiteral("peer"));
}
const TestCertificate& ServerHarness::intruder() const {
    return testCertificate(QStringLiteral("intruder"));
}

QByteArray registerBody(const QString& fingerprint, const QString& version, std::optional<int> port) {
    Json json{{"alias", "Laptop"},
              {"deviceModel", "Windows"},
              {"deviceType", "windows"},
              {"fingerprint", fingerprint.toStdString()},
              {"version", version.toStdString()}};
    // Without a port the field is written as null, not left out. The value is not checked, so a
    // test can pass 65536.
    json["port"] = port ? Json(*port) : Json(nullptr);
    json["macAddresses"] = Json::array({"11:22:33:44:55:66"});
    return json::dump(json);
}

QByteArray pairBody(const QString& fingerprint, const QString& version) {
    // The text is parsed again so that info becomes a nested object; put in directly, it would be
    // a JSON string.
    Json json{{"info", json::parse(registerBody(fingerprint, version))},
              {"pairId", kPeerPairId.toStdString()}};
    return json::dump(json);
}

QByteArray powerBody(const QString& action, const QString& pairId, std::optional<std::int64_t> seconds) {
    Json json{{"pairId", pairId.toStdString()}, {"action", action.toStdString()}, {"ts", 1700000000000LL}};
    // Without a value the key is absent altogether, which is how the missing-duration case is
    // made.
    if (seconds) {
        json["seconds"] = *seconds;
    }
    return json::dump(json);
}

} // namespace tavrimex::test
