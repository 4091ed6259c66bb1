/*
 * Builds two installations in one process that talk over loopback: a peer with the real server,
 * and a local side with the real request clients and command controller. The peer's state holder
 * signals its changes, and a waiting pairing request is answered from there through the event
 * loop. The local side is wired from the bottom up, from settings and certificate registry to
 * clients, API client and controller, and later parts hold pointers to earlier ones. Teardown
 * therefore runs the other way.
 */
#include "commands_fixture.h"

#include "async_test.h"
#include "core/favorites/favorites_notifier.h"
#include "core/history/power_history_notifier.h"
#include "core/identity/pem.h"
#include "core/identity/stored_security_context.h"
#include "core/network_log/network_log_notifier.h"
#include "core/persistence/init_persistence.h"
#include "core/settings/settings_notifier.h"

#include <QTimer>

#include <QCoroTimer>

namespace tavrimex::test {

ServerIdentity PeerEnv::identity() const {
    const auto& c = testCertificate(certificateName);
    return ServerIdentity{c.keyPem, c.certificatePem, c.fingerprint};
}

// Runs on each change of the server state, so the same waiting request can be seen more than once.
// Comparing its handler with the one kept in answered lets a request be recorded and answered one
// time.
void PeerEnv::onServerState() {
    const auto& state = notifier->serverState();
    if (!state || !state->pairResponseHandler || !state->pairCandidate ||
        answered == state->pairResponseHandler) {
        return;
    }
    answered = state->pairResponseHandler;
    pairingCandidates.push_back(*state->pairCandidate);
    if (pairingAnswer) {
        // The page's answer: an approval stores the candidate, then answers.
        const bool approve = *pairingAnswer;
        ServerNotifier* server = notifier;
        // Deferred to the event loop because this runs inside the state's change signal, and the
        // answer would otherwise re-enter the notifier in the middle of a notification. The
        // pointer and the flag are copied, so nothing local is referred to later.
        QTimer::singleShot(0, [server, approve] { server->answerPendingPairing(approve); });
    }
}

// The peer disappears from discovery before the wait, so it is already gone while the client is
// still waiting. vanish has an effect only with a stall above zero.
QCoro::Task<> PeerEnv::stopBeforePowerAction(PowerAction action) {
    if (stallGoingAway.count() > 0) {
        if (vanish) {
            discoverable = false;
        }
        co_await QCoro::sleepFor(stallGoingAway);
    }
    co_await FakeEnvironment::stopBeforePowerAction(action);
}

PeerInstallation::PeerInstallation(const QString& certificateName,
                                   std::chrono::milliseconds decisionTimeout) {
    env.certificateName = certificateName;
    testCertificate(certificateName);
    testCertificate(QStringLiteral("peer"));
    testCertificate(QStringLiteral("intruder"));
    ServerNotifierOptions options = ServerHarness::defaultOptions();
    options.pairingDecisionTimeout = decisionTimeout;
    notifier = std::make_unique<ServerNotifier>(state, env.environment(), clock, options);
    // Has to be set before the signal is connected and the server starts, since onServerState()
    // uses the pointer without testing it.
    env.notifier = notifier.get();
    QObject::connect(&state, &StateHolder::changed, [this] { env.onServerState(); });
    port = ServerHarness::freePort();
    if (!runTask(notifier->startServer(QStringLiteral("Desk"), port))) {
        throw std::runtime_error("peer server did not start");
    }
}

// The server is stopped while the state, clock and environment it was given still exist, and the
// notifier goes before them. The short loop run lets events already posted be delivered.
PeerInstallation::~PeerInstallation() {
    runTask(notifier->stopServer());
    notifier.reset();
    runLoopFor(std::chrono::milliseconds(5));
}

const TestCertificate& PeerInstallation::certificate() const {
    return testCertificate(env.certificateName);
}

Device PeerInstallation::device() const {
    Device d;
    d.ip = QStringLiteral("127.0.0.1");
    d.port = port;
    d.fingerprint = certificate().fingerprint;
    d.alias = QStringLiteral("Desk");
    d.deviceModel = QStringLiteral("Windows");
    d.deviceType = DeviceType::windows;
    d.macAddresses = QStringList{QStringLiteral("aa:bb:cc:dd:ee:ff")};
    return d;
}

QCoro::Task<bool> FakeUi::confirm(ConfirmRequest request) {
    confirmations << request.title.args.value(QStringLiteral("device")).toString();
    co_return confirmAnswer;
}

// The probe pins the device's fingerprint, so another installation answering at that address is
// recorded as silent too.
QCoro::Task<bool> FakeNearby::recheckDevice(Device device) {
    const std::optional<Device> probed =
        co_await api->probeInfo(false, device.ip, device.port, device.fingerprint);
    const bool answered = probed.has_value();
    rechecked << device.ip + (answered ? QStringLiteral(" answered") : QStringLiteral(" silent"));
    co_return answered;
}

ApiClientOptions LocalInstallation::fastOptions() {
    ApiClientOptions options;
    options.goingAwayReceiveTimeout = std::chrono::milliseconds(400);
    options.otherReceiveTimeout = std::chrono::milliseconds(3000);
    options.pairingAnswerLimit = std::chrono::milliseconds(5000);
    return options;
}

LocalInstallation::LocalInstallation(const TempSettingsDir& dir, ApiClientOptions options) {
    const TestCertificate& own = testCertificate(QStringLiteral("peer"));
    PersistenceOptions persistence;
    persistence.folderPath = dir.appDataPath();
    persistence.computerName = [] { return QStringLiteral("laptop"); };
    // A fixed identity makes the hash in the security context equal to the fingerprint of the
    // certificate the clients present below; with a different one, this side would claim a
    // certificate it does not show.
    persistence.createIdentity = [&own](const QString&) {
        return StoredSecurityContext{pemBody(QString::fromUtf8(own.keyPem)),
                                     pemBody(QString::fromUtf8(own.certificatePem)), own.fingerprint};
    };
    StartupValues values;
    values.persistence = runTask(initPersistence(persistence));
    values.deviceRawInfo = DeviceInfo{DeviceType::windows, QStringLiteral("Windows")};
    container = std::make_unique<ProviderContainer>(std::move(values));

    registry = std::make_shared<PeerCertificateRegistry>(
        PeerCertificateRegistry::Clock{},
        [this](const QString& line) { container->networkLog().appendNetworkLog(line); });
    clients = createHttpClients(PeerClientIdentity{own.key, own.certificate}, registry);

    ApiClientContext context;
    // The context holds plain addresses of members and of the container's parts, so this object
    // must stay where it is for as long as api exists.
    context.clients = &clients;
    context.ownFingerprint = container->securityContext().state().certificateHash;
    context.deviceInfo = container->deviceInfo();
    context.server = &server;
    context.settings = &container->settings();
    context.favorites = &container->favorites();
    context.networkLog = &container->networkLog();
    context.macAddresses = []() -> QCoro::Task<QStringList> {
        co_return QStringList{QStringLiteral("11:22:33:44:55:66")};
    };
    api = std::make_unique<ApiClient>(context, options);

    PowerCommandContext commandContext;
    commandContext.api = api.get();
    commandContext.favorites = &container->favorites();
    commandContext.history = &container->history();
    commandContext.networkLog = &container->networkLog();
    commandContext.settings = &container->settings();
    nearby.api = api.get();
    commandContext.nearby = &nearby;
    commandContext.nowMs = [] { return qint64(1700000000000); };
    commands = std::make_unique<PowerCommandController>(commandContext);
}

// Users go before what they use: the controller, then the API client, then the connections. The
// container is declared first and so destroyed last, which lets the registry still write its log
// lines to it.
LocalInstallation::~LocalInstallation() {
    commands.reset();
    api.reset();
    clients = HttpClients{};
    runLoopFor(std::chrono::milliseconds(5));
}

void LocalInstallation::pairWith(const PeerInstallation& peer, const QString& pairId) {
    const Device d = peer.device();
    FavoriteDevice favorite;
    favorite.id = QStringLiteral("00112233445566778899aabbccddeeff");
    favorite.fingerprint = d.fingerprint;
    favorite.ip = d.ip;
    favorite.port = d.port;
    favorite.alias = d.alias;
    favorite.deviceType = d.deviceType;
    favorite.macAddresses = d.macAddresses;
    favorite.pairId = pairId;
    runTask(container->favorites().dispatch(AddFavoriteAction{favorite}));
}

std::optional<FavoriteDevice> LocalInstallation::favoriteOf(const PeerInstallation& peer) const {
    return commands->findFavoriteFor(peer.device());
}

QStringList LocalInstallation::networkLog() const {
    QStringList lines;
    for (const auto& entry : container->networkLog().state()) {
        lines << entry.log;
    }
    return lines;
}

bool LocalInstallation::logContains(const QString& fragment) const {
    for (const QString& line : networkLog()) {
        if (line.contains(fragment)) {
            return true;
        }
    }
    return false;
}

} // namespace tavrimex::test
