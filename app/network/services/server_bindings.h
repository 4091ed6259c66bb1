#pragma once

#include "network/server/server_environment.h"

#include <functional>

namespace tavrimex {

class ProviderContainer;
class Translations;

// The server's interfaces over the provider container's holders: its settings, this
// installation's identity, the network log, the history and the notices. The rest of the
// server's environment is implemented by the parts themselves (power, keep-awake, the
// registry's bindings).
class ServerBindings : public ServerSettingsSource,
                       public ThisInstallation,
                       public NetworkLogSink,
                       public PowerHistorySink,
                       public PowerNotices {
public:
    using TextsSource = std::function<const Translations&()>;

    ServerBindings(ProviderContainer& container, TextsSource texts);

    // ServerSettingsSource
    ServerSettings serverSettings() const override;
    // ThisInstallation
    ServerIdentity identity() const override;
    QString deviceModel() const override;
    QCoro::Task<QStringList> macAddresses() override;
    // NetworkLogSink
    void appendNetworkLog(const QString& line) override;
    // PowerHistorySink
    QCoro::Task<> recordIncoming(QList<PowerHistoryEntry> entries) override;
    // PowerNotices
    void postInfo(UiText text) override;
    void postError(UiText text) override;
    QString actionLabel(PowerAction action) const override;

private:
    ProviderContainer& m_container;
    TextsSource m_texts;
};

} // namespace tavrimex
