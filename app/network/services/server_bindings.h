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
// host channel and keep-awake. The exit announcer and mDNS are attached later (they are
// built after the server); until then the headless forms apply: no announcement, no
// advertising.
class ServerBindings : public ServerSettingsSource,
                       public ThisInstallation,
                       public NetworkLogSink,
                       public PowerHistorySink,
                       public PowerNotices,
                       public PowerHost,
                       public KeepAwakeControl,
                       public MdnsControl {
public:
    using TextsSource = std::function<const Translations&()>;

    ServerBindings(ProviderContainer& container, KeepAwakeNotifier& keepAwake, LocalPowerExecutor& executor,
                   TextsSource texts);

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
    void postInfo(UiText text) override;
    void postError(UiText text) override;
    QString actionLabel(PowerAction action) const override;
    // PowerHost
    QCoro::Task<std::optional<bool>> queryDisplayOn() override;
    QCoro::Task<> executeLocalPowerAction(PowerAction action) override;
    QCoro::Task<> sendExitAnnouncement() override;
    // KeepAwakeControl
    KeepAwakeStatus status() const override;
    QCoro::Task<> start(std::int64_t seconds, const QString& requester) override;
    QCoro::Task<bool> stop() override;
    QCoro::Task<> stopBeforePowerAction(PowerAction action) override;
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
    ExitAnnouncer* m_announcer = nullptr;
    MdnsControl* m_mdns = nullptr;
};

} // namespace tavrimex
