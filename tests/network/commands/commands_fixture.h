#pragma once

#include "../server/server_fixture.h"

#include "core/favorites/favorites_notifier.h"
#include "core/history/power_history_notifier.h"
#include "core/identity/security_context_notifier.h"
#include "core/network_log/network_log_notifier.h"
#include "core/providers/provider_container.h"
#include "core/settings/settings_notifier.h"
#include "network/client/api_client.h"
#include "network/commands/command_ports.h"
#include "network/commands/power_command_controller.h"
#include "network/protocol/pair_id.h"
#include "temp_settings_dir.h"
#include "ui/shared/pairing_flow.h"

#include <QString>

#include <memory>
#include <vector>

namespace tavrimex::test {

// The certificate this installation presents (the one the peer's fake app side paired),
// and one nobody paired.
inline const TestCertificate& localCertificate() {
    return testCertificate(QStringLiteral("peer"));
}
inline const TestCertificate& intruderCertificate() {
    return testCertificate(QStringLiteral("intruder"));
}

// A peer installation: the real server with a fake app side that can present any
// certificate, approve or decline pairing like its user would, and stall or vanish
// while handling a going-away action.
class PeerEnv : public FakeEnvironment {
public:
    ServerIdentity identity() const override;
    QCoro::Task<> stopBeforePowerAction(PowerAction action) override;
    // The pairing request page: follows the notifier's state and answers each request
    // that starts to wait like the user would.
    void onServerState();

    QString certificateName = QStringLiteral("server");
    // The user's answer to a pairing request; nothing = the page stays open unanswered.
    std::optional<bool> pairingAnswer = true;
    std::vector<FavoriteDevice> pairingCandidates;
    // Going-away actions wait this long before answering, and then the peer stops
    // answering discovery when `vanish` is set.
    std::chrono::milliseconds stallGoingAway{0};
    bool vanish = false;
    ServerNotifier* notifier = nullptr;
    std::optional<PairingDecision> answered;
};

class PeerInstallation {
public:
    explicit PeerInstallation(const QString& certificateName = QStringLiteral("server"),
                              std::chrono::milliseconds decisionTimeout = std::chrono::milliseconds(2000));
    ~PeerInstallation();

    // The peer as discovery would have found it.
    Device device() const;
    const TestCertificate& certificate() const;

    FakeClock clock;
    PeerEnv env;
    ServerStateHolder state;
    std::unique_ptr<ServerNotifier> notifier;
    quint16 port = 0;
};

class FakeServerSource : public OwnServerSource {
public:
    std::optional<RunningServerInfo> runningServer() const override { return running; }
    std::optional<RunningServerInfo> running = RunningServerInfo{45555, QStringLiteral("Laptop")};
};

// The screens: the confirmation sheet answers `confirm` (recording the device asked
// about) and every notice is a toast.
class FakeUi : public UiPort {
public:
    void showAppWindow() override {}
    void bringWindowForward() override {}
    bool isMounted() const override { return mounted; }
    QCoro::Task<bool> confirm(ConfirmRequest request) override;
    void showNotice(UiNotice notice) override { toasts.push_back(notice); }

    bool mounted = true;
    bool confirmAnswer = true;
    QStringList confirmations;
    std::vector<UiNotice> toasts;
};

class FakeNearby : public NearbyDevicesSink {
public:
    void expectOffline(const Device& device, PowerAction action) override {
        expected << device.ip + QLatin1Char(' ') + powerActionName(action);
    }
    // The real probe, recorded as "<ip> answered" or "<ip> silent".
    QCoro::Task<bool> recheckDevice(Device device) override;
    QStringList expected;
    QStringList rechecked;
    ApiClient* api = nullptr;
};

// This installation: real settings, favourites, history and network log in a temporary
// settings folder, the real request clients presenting the "peer" test certificate (the
// one the peer's fake app side has paired), and the command controller over them.
class LocalInstallation {
public:
    explicit LocalInstallation(const TempSettingsDir& dir, ApiClientOptions options = fastOptions());
    ~LocalInstallation();

    static ApiClientOptions fastOptions();

    // Stores the peer as paired: pairId = the identifier the peer's fake app side knows.
    void pairWith(const PeerInstallation& peer, const QString& pairId = kPeerId);
    std::optional<FavoriteDevice> favoriteOf(const PeerInstallation& peer) const;
    QStringList networkLog() const;
    bool logContains(const QString& fragment) const;

    std::unique_ptr<ProviderContainer> container;
    std::shared_ptr<PeerCertificateRegistry> registry;
    HttpClients clients;
    FakeServerSource server;
    FakeUi ui;
    FakeNearby nearby;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<PowerCommandController> commands;
};

} // namespace tavrimex::test
