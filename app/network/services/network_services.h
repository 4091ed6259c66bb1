#pragma once

#include "client/peer_client_identity.h"
#include "client/peer_request_client.h"
#include "device.h"
#include "server/server_notifier.h"

#include <QDateTime>
#include <QMetaObject>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tavrimex {

class ExitAnnouncer;
class FavoritesPeerDirectory;
class HostChannel;
class KeepAwakeNotifier;
class LocaleSettings;
class LocalPowerExecutor;
class MdnsControl;
class NearbyRegistryPort;
class PeerCertificateRegistry;
class ProviderContainer;
class ServerBindings;
class Translations;
class UiPort;
struct StoredSecurityContext;

struct NetworkServicesOptions {
    ServerNotifierOptions server;
    // The server's rate limits and power throttle run on this; steady time when null.
    const MonotonicClock* clock = nullptr;
    // Tests shorten keep-awake's seconds and fix its clock.
    std::chrono::milliseconds keepAwakeSecondLength{1000};
    std::function<QDateTime()> keepAwakeClock;
};

// The network side of the provider container: the holders that core cannot own because
// they are built on the networking library. The composition root creates it right after
// the ProviderContainer is ready (identity and persistence filled in) and destroys it
// before the container. Used only from the app's event loop.
class NetworkServices {
public:
    // The container, the host channel and the locale settings must outlive this object;
    // without locale settings every text is English.
    NetworkServices(ProviderContainer& container, HostChannel& host, const LocaleSettings* locale = nullptr,
                    NetworkServicesOptions options = {});
    ~NetworkServices();
    NetworkServices(const NetworkServices&) = delete;
    NetworkServices& operator=(const NetworkServices&) = delete;

    ProviderContainer& container() const { return m_container; }

    // peerCertificateRegistryProvider
    const std::shared_ptr<PeerCertificateRegistry>& peerCertificateRegistry() const { return m_pins; }
    // The key and certificate this installation presents to peers' servers.
    const PeerClientIdentity& clientIdentity() const { return m_clientIdentity; }
    // httpClientsProvider: rebuilt when the identity changes, so keep no reference to a
    // client across such a change; read it again.
    HttpClients& httpClients() { return m_httpClients; }

    // serverProvider
    ServerNotifier& server() { return *m_server; }
    // Starts the server on the port and alias of the settings. Nothing when one runs;
    // throws HttpServerError / ServerNotReady like ServerNotifier::startServer.
    QCoro::Task<std::optional<ServerState>> startServer();
    QCoro::Task<> stopServer();
    // The pairing page's answer: an approval first stores the waiting peer as a favourite
    // and then lets the request answer; a failed store declines and throws.
    QCoro::Task<> answerPendingPairing(bool approve);

    // keepAwakeProvider
    KeepAwakeNotifier& keepAwake() { return *m_keepAwake; }
    // The power sheet's executor for this computer.
    LocalPowerExecutor& localPowerExecutor() { return *m_executor; }
    // Exit sequence and system terminate: ends a running keep-awake, never throws.
    QCoro::Task<> stopKeepAwakeOnExit();
    // Before a local sleep, restart, shutdown or logout: the exit announcement, awaited;
    // nothing for other actions or without an announcer. Never throws.
    QCoro::Task<> announceExitBeforePowerAction(PowerAction action);

    // thisDeviceProvider: this computer as a Device, from the server state, the local
    // addresses, the identity and the device information.
    Device thisDevice() const;
    // The network state's local addresses, until that holder feeds them itself.
    void setLocalIps(QStringList ips);
    const QStringList& localIps() const { return m_localIps; }

    // Parts that exist later attach here (null detaches). Each must outlive its
    // attachment.
    void attachRegistry(NearbyRegistryPort* registry);
    void attachExitAnnouncer(ExitAnnouncer* announcer);
    void attachMdns(MdnsControl* mdns);
    void attachUi(UiPort* ui);

    // The translations the server's texts are read from.
    const Translations& texts() const;

    // Still to come here, beside these holders: the nearby-device registry
    // (nearbyDevicesProvider) that attachRegistry then points to, the network state
    // (networkStateProvider) replacing setLocalIps, the multicast service (the exit
    // announcer), the mDNS service (MdnsControl), the discovery controller, the API
    // client over httpClients(), and the outgoing power commands.

private:
    void rebuildClients();

    ProviderContainer& m_container;
    HostChannel& m_host;
    const LocaleSettings* m_locale;
    NetworkServicesOptions m_options;
    std::unique_ptr<Translations> m_english;
    SteadyMonotonicClock m_steadyClock;
    std::shared_ptr<PeerCertificateRegistry> m_pins;
    PeerClientIdentity m_clientIdentity;
    HttpClients m_httpClients;
    QStringList m_localIps;
    std::unique_ptr<LocalPowerExecutor> m_executor;
    std::unique_ptr<KeepAwakeNotifier> m_keepAwake;
    std::unique_ptr<FavoritesPeerDirectory> m_peers;
    std::optional<FavoriteDevice> m_pairingCandidate;
    std::unique_ptr<ServerBindings> m_bindings;
    std::unique_ptr<ServerNotifier> m_server;
    ExitAnnouncer* m_announcer = nullptr;
    QMetaObject::Connection m_identityWatch;
};

// This installation's identity as the TLS layer takes it.
PeerClientIdentity peerClientIdentity(const StoredSecurityContext& context);

} // namespace tavrimex
