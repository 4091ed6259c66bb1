#pragma once

#include "network/server/server_environment.h"

#include <functional>

namespace tavrimex {

class ExitAnnouncer;
class KeepAwakeNotifier;
class LocalPowerExecutor;
class ProviderContainer;
class Translations;

// The server's interfaces over the provider container's holders, this installation's
// host channel and keep-awake. The UI, the exit announcer and mDNS are attached later
// (the start-up builds them after the server's holders); until then the headless forms
// apply: no window, no pairing page, no announcement, no advertising.
class ServerBindings : public ServerSettingsSource,
                       public ThisInstallation,
                       public NetworkLogSink,
                       public PowerHistorySink,
                       public PowerNotices,
                       public PowerHost,
                       public KeepAwakeControl,
                       public UiPort,
                       public MdnsControl {
public:
    using TextsSource = std::function<const Translations&()>;
    // Keeps the pairing candidate the approval will store.
    using CandidateSink = std::function<void(const FavoriteDevice&)>;

    ServerBindings(ProviderContainer& container, KeepAwakeNotifier& keepAwake, LocalPowerExecutor& executor,
                   TextsSource texts, CandidateSink candidates);

    void attachUi(UiPort* ui) { m_ui = ui; }
    void attachExitAnnouncer(ExitAnnouncer* announcer) { m_announcer = announcer; }
    void attachMdns(MdnsControl* mdns) { m_mdns = mdns; }

    // ServerSettingsSource
    ServerSettings serverSettings() const override;
    // ThisInstallation
    ServerIdentity identity() const override;
    QString deviceModel() const override;
    QCoro::Task<QStringList> macAddresses() override;
    // NetworkLogSink
    void appendNetworkLog(const QString& line) override;
    // PowerHistorySink
    QCoro::Task<> recordIncoming(IncomingPowerRecord record) override;
    // PowerNotices
    void postInfo(const QString& text) override;
    void postError(const QString& text) override;
    QString actionLabel(PowerAction action) const override;
    QString commandReceived(PowerAction action, const QString& device) const override;
    QString commandFailed(PowerAction action, const QString& device, const QString& error) const override;
    QString reasonText(const QString& code) const override;
    // PowerHost
    QCoro::Task<std::optional<bool>> queryDisplayOn() override;
    QCoro::Task<> executeLocalPowerAction(PowerAction action) override;
    QCoro::Task<> sendExitAnnouncement() override;
    // KeepAwakeControl
    KeepAwakeStatus status() const override;
    QCoro::Task<> start(std::int64_t seconds, QString requester) override;
    QCoro::Task<bool> stop() override;
    QCoro::Task<bool> stopForPowerRequest(PowerAction action, QString ip, std::optional<std::int64_t> seconds,
                                          FavoriteDevice sender) override;
    // UiPort. The server always hands the candidate over, so that an approval can store
    // it; the page itself opens only when a UI with a navigator is attached.
    void showAppWindow() override;
    void bringWindowForward() override;
    bool hasNavigator() const override { return true; }
    QCoro::Task<> showPairingRequest(FavoriteDevice candidate) override;
    // MdnsControl: forwards to the attached service, nothing without one.
    void startAdvertising(int port) override;
    void startBrowsing() override;
    QCoro::Task<> stopAdvertising() override;
    QCoro::Task<> stopBrowsing() override;

private:
    ProviderContainer& m_container;
    KeepAwakeNotifier& m_keepAwake;
    LocalPowerExecutor& m_executor;
    TextsSource m_texts;
    CandidateSink m_candidates;
    UiPort* m_ui = nullptr;
    ExitAnnouncer* m_announcer = nullptr;
    MdnsControl* m_mdns = nullptr;
};

} // namespace tavrimex
