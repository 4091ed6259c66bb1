#pragma once

#include "core/async/lifetime_token.h"
#include "core/async/steady_clock.h"
#include "network/http/http_limits.h"
#include "network/server/pairing_controller.h"
#include "network/server/power_controller.h"
#include "network/server/readiness_probe.h"
#include "network/server/server_environment.h"
#include "network/server/server_state.h"

#include <QHostAddress>

#include <cstdint>
#include <functional>
#include <vector>

#include <memory>
#include <optional>

namespace tavrimex {

class HttpsServer;

inline constexpr int kDefaultServerPort = 41285;

// Tunables of the notifier; tests shorten the times and bind to loopback.
struct ServerNotifierOptions {
    QHostAddress bindAddress = QHostAddress::AnyIPv4;
    HttpServerLimits limits;
    ReadinessOptions readiness;
    std::chrono::milliseconds pairingDecisionTimeout = kPairingDecisionTimeout;
    // The shortest time between two history writes of refused power requests.
    std::chrono::milliseconds refusalWriteGap = kRefusalWriteGap;
};

// Owns the HTTPS server: starts it with this installation's identity, waits until it
// answers, publishes the running server as ServerState in the holder, and stops and
// restarts it. The two controllers are built once and outlive restarts, so rate-limit
// buckets and power throttle times carry over.
class ServerNotifier : public ServerStateAccess {
public:
    // The holder and the environment's pointers must outlive the notifier.
    ServerNotifier(ServerStateHolder& state, ServerEnvironment environment, const MonotonicClock& clock,
                   ServerNotifierOptions options = {});
    ServerNotifier(const ServerNotifier&) = delete;
    ServerNotifier& operator=(const ServerNotifier&) = delete;
    ~ServerNotifier() override;

    const std::optional<ServerState>& serverState() const override { return m_state.state(); }
    ServerStateHolder& stateHolder() const { return m_state; }
    void updateServerState(const std::function<ServerState(const ServerState&)>& fn) override;

    // Nothing when a server already runs (or is starting). Throws HttpServerError when
    // the bind fails and ServerNotReady when the readiness probe fails.
    QCoro::Task<std::optional<ServerState>> startServer(QString requestedAlias, int requestedPort);
    QCoro::Task<std::optional<ServerState>> startServerFromSettings();
    QCoro::Task<> stopServer();
    QCoro::Task<std::optional<ServerState>> restartServer();
    QCoro::Task<std::optional<ServerState>> restartServerWith(QString alias, int port);

    // The pairing request page's answer (PairingController::answerPendingPairing).
    QCoro::Task<> answerPendingPairing(bool approve);

    PairingController& pairingController();
    PowerController& powerController();

private:
    void publish(std::optional<ServerState> state);
    void dropServer();

    ServerStateHolder& m_state;
    ServerEnvironment m_env;
    const MonotonicClock& m_clock;
    ServerNotifierOptions m_options;
    std::unique_ptr<PairingController> m_pairing;
    std::unique_ptr<PowerController> m_power;
    std::unique_ptr<HttpsServer> m_server;
    bool m_starting = false;
    // Bumped by each start and by a stop that ends a start still waiting for readiness, so
    // that start sees it was overtaken and publishes nothing.
    std::uint64_t m_startRun = 0;
    LifetimeToken m_lifetime;
};

} // namespace tavrimex
