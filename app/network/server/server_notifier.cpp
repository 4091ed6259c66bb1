#include "network/server/server_notifier.h"

#include "core/async/settle.h"
#include "core/logging.h"
#include "core/records/device_info.h"
#include "network/http/https_server.h"
#include "network/server/router.h"

namespace tavrimex {

ServerNotifier::ServerNotifier(ServerStateHolder& state, ServerEnvironment environment,
                               const MonotonicClock& clock, ServerNotifierOptions options)
    : m_state(state), m_env(environment), m_clock(clock), m_options(std::move(options)) {}

ServerNotifier::~ServerNotifier() {
    dropServer();
}

PairingController& ServerNotifier::pairingController() {
    if (!m_pairing) {
        m_pairing = std::make_unique<PairingController>(*this, pairingPorts(m_env), m_clock,
                                                        m_options.pairingDecisionTimeout);
    }
    return *m_pairing;
}

PowerController& ServerNotifier::powerController() {
    if (!m_power) {
        m_power = std::make_unique<PowerController>(powerPorts(m_env), m_clock, m_options.refusalWriteGap);
    }
    return *m_power;
}

void ServerNotifier::publish(std::optional<ServerState> state) {
    m_state.publish(std::move(state));
}

void ServerNotifier::updateServerState(const std::function<ServerState(const ServerState&)>& fn) {
    if (const std::optional<ServerState>& current = m_state.state()) {
        publish(fn(*current));
    }
}

void ServerNotifier::dropServer() {
    if (m_server) {
        m_server->close();
        // Deleted from the loop: this may run inside one of its connections' callbacks.
        m_server.release()->deleteLater();
    }
}

QCoro::Task<std::optional<ServerState>> ServerNotifier::startServer(QString requestedAlias,
                                                                    int requestedPort) {
    if (m_state.state() || m_starting) {
        qCInfo(lcServer) << "Server already running.";
        co_return std::nullopt;
    }
    QString alias = requestedAlias.trimmed();
    if (alias.isEmpty()) {
        alias = defaultDeviceAlias();
    }
    const int port = requestedPort >= 1 && requestedPort <= 65535 ? requestedPort : kDefaultServerPort;
    const ServerIdentity identity = m_env.installation->identity();
    auto router = std::make_shared<Router>();
    pairingController().registerRoutes(*router, ServerRunValues{alias, identity.fingerprint, port});
    powerController().registerRoutes(*router);

    qCInfo(lcServer) << "Starting server...";
    m_starting = true;
    auto server = std::make_unique<HttpsServer>(
        [router](HttpRequest request) { return router->handle(std::move(request)); }, m_options.limits);
    try {
        server->listen(identity.privateKeyPem, identity.certificatePem, m_options.bindAddress, quint16(port));
    } catch (...) {
        m_starting = false;
        throw;
    }
    m_server = std::move(server);
    const std::uint64_t run = ++m_startRun;
    const auto alive = m_lifetime.watch();
    const Settled<> ready =
        co_await settle(waitForServerReady(identity.fingerprint, quint16(port), m_options.readiness));
    if (!alive) {
        co_return std::nullopt;
    }
    if (run != m_startRun) {
        // A stop came while this start waited: it has closed this server already, and the
        // one held now (if any) belongs to a later start.
        qCInfo(lcServer) << "Server start cancelled.";
        co_return std::nullopt;
    }
    m_starting = false;
    if (ready.failed()) {
        dropServer();
        ready.rethrow();
    }
    qCInfo(lcServer).noquote() << QStringLiteral("Server started. (Port: %1, HTTPS only)").arg(port);
    ServerState running;
    running.httpServer = m_server.get();
    running.alias = alias;
    running.port = port;
    publish(std::move(running));
    if (m_env.mdns && m_env.settings->serverSettings().mdnsScan) {
        m_env.mdns->startAdvertising(port);
        m_env.mdns->startBrowsing();
    }
    // A copy: QCoro 0.8 moves from a non-const lvalue given to co_return.
    const std::optional<ServerState> published = m_state.state();
    co_return published;
}

QCoro::Task<std::optional<ServerState>> ServerNotifier::startServerFromSettings() {
    const ServerSettings settings = m_env.settings->serverSettings();
    co_return co_await startServer(settings.deviceName, settings.port);
}

QCoro::Task<> ServerNotifier::stopServer() {
    qCInfo(lcServer) << "Stopping server...";
    if (m_starting) {
        // A server still waiting for readiness is bound already: close it now, or the start
        // would publish it after this stop.
        m_starting = false;
        ++m_startRun;
        dropServer();
    }
    if (m_env.mdns) {
        const auto alive = m_lifetime.watch();
        co_await m_env.mdns->stopAdvertising();
        co_await m_env.mdns->stopBrowsing();
        if (!alive) {
            co_return;
        }
    }
    if (m_state.state()) {
        dropServer();
    }
    publish(std::nullopt);
    qCInfo(lcServer) << "Server stopped.";
}

QCoro::Task<std::optional<ServerState>> ServerNotifier::restartServer() {
    co_await stopServer();
    co_return co_await startServerFromSettings();
}

QCoro::Task<std::optional<ServerState>> ServerNotifier::restartServerWith(QString alias, int port) {
    co_await stopServer();
    co_return co_await startServer(alias, port);
}

QCoro::Task<> ServerNotifier::answerPendingPairing(bool approve) {
    co_await pairingController().answerPendingPairing(approve);
}

} // namespace tavrimex
