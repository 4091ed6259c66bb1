#pragma once

#include "core/async/lifetime_token.h"
#include "core/records/device.h"
#include "network/client/api_client.h"
#include "network/client/peer_client_identity.h"
#include "network/client/peer_request_client.h"
#include "network/commands/power_command_controller.h"
#include "network/presence/discovery_controller.h"
#include "network/presence/multicast_service.h"
#include "network/presence/nearby_devices_notifier.h"
#include "network/presence/presence_checker.h"
#include "network/server/server_notifier.h"
#include "network/server/server_state.h"

#include <QDateTime>
#include <QMetaObject>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tavrimex {

class ApiPeerProber;
class ContainerPresenceEnvironment;
class FavoritesPeerDirectory;
class HostChannel;
class KeepAwakeNotifier;
class LazyMdnsBackend;
class LocaleSettings;
class LocalPowerExecutor;
class MdnsBackend;
class MdnsPresenceService;
class NetworkStateNotifier;
class PeerCertificateRegistry;
class ProviderContainer;
class RegistryBindings;
class ServerBindings;
class ServerStateSource;
class Translations;
class UiPort;
struct StoredSecurityContext;

// Creates the mDNS stack when advertising or browsing first needs it; throws MdnsError
// when it cannot.
using MdnsBackendFactory = std::function<std::unique_ptr<MdnsBackend>()>;

struct NetworkServicesOptions {
    ServerNotifierOptions server;
    // The server's rate limits and power throttle run on this; steady time when null.
    const MonotonicClock* clock = nullptr;
    // Tests shorten keep-awake's seconds and fix its clock.
    std::chrono::milliseconds keepAwakeSecondLength{1000};
    std::function<QDateTime()> keepAwakeClock;
    ApiClientOptions api;
    NearbyDevicesOptions nearby;
    MulticastServiceOptions multicast;
    DiscoveryControllerOptions discovery;
    // Without one, advertising and browsing fail with "mDNS is not available" (tests that
    // must not speak mDNS on the machine's real network). The app passes embeddedMdns().
    MdnsBackendFactory mdnsBackend;
    // Follow the kernel's connectivity events (off in tests that refresh by hand).
    bool watchConnectivity = true;
    // This computer's MAC addresses; the interfaces' hardware addresses when unset.
    std::function<QCoro::Task<QStringList>()> macAddresses;
};

// The network side of the provider container: the holders that core cannot own because
// they are built on the networking library. The composition root creates it right after
// the ProviderContainer is ready (identity and persistence filled in) and destroys it
// before the container. Used only from the app's event loop.
class NetworkServices {
public:
    // The container, the host channel, the locale settings and the UI port must outlive
    // this object; without locale settings every text is English, without a UI port the
    // window is never brought up (headless).
    NetworkServices(ProviderContainer& container, HostChannel& host, const LocaleSettings* locale = nullptr,
                    UiPort* ui = nullptr, NetworkServicesOptions options = {});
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

    // serverProvider: the running server as a value holder (what the screens bind to,
    // the waiting pairing request included), and the notifier that starts and stops it.
    ServerStateHolder& serverState() { return *m_serverState; }
    ServerNotifier& server() { return *m_server; }
    // Starts the server on the port and alias of the settings. Nothing when one runs;
    // throws HttpServerError / ServerNotReady like ServerNotifier::startServer.
    QCoro::Task<std::optional<ServerState>> startServer();
    QCoro::Task<> stopServer();
    // The pairing page's answer to the request that waits (ServerState::pairCandidate): an
    // approval first stores the waiting peer as a favourite and then lets the request
    // answer; a failed store throws and leaves the request waiting, so the page can try
    // again. Nothing when no request waits.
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
    // The network state's local addresses.
    QStringList localIps() const;

    // apiClientProvider
    ApiClient& apiClient() { return *m_api; }
    // What the screens call to act on other installations.
    PowerCommandController& commands() { return *m_commands; }
    // nearbyDevicesProvider
    NearbyDevicesNotifier& nearby() { return *m_nearby; }
    // The heartbeats, verifications and scans that keep the nearby list true.
    PresenceChecker& presence() { return *m_presence; }
    // networkStateProvider. Every replaced state restarts discovery.
    NetworkStateNotifier& networkState() { return *m_networkState; }
    // multicastServiceProvider, mdnsServiceProvider, discoveryControllerProvider
    MulticastService& multicast() { return *m_multicast; }
    MdnsPresenceService& mdns() { return *m_mdns; }
    DiscoveryController& discovery() { return *m_discovery; }

    // The translations the server's texts are read from.
    const Translations& texts() const;

    // The embedded mDNS stack, with this installation's own host name.
    static MdnsBackendFactory embeddedMdns(QString hostName);

private:
    void rebuildClients();
    void buildPresence();

    ProviderContainer& m_container;
    HostChannel& m_host;
    const LocaleSettings* m_locale;
    UiPort* m_ui;
    NetworkServicesOptions m_options;
    std::unique_ptr<Translations> m_english;
    MonotonicClock m_steadyClock;
    std::shared_ptr<PeerCertificateRegistry> m_pins;
    PeerClientIdentity m_clientIdentity;
    HttpClients m_httpClients;
    std::unique_ptr<LocalPowerExecutor> m_executor;
    std::unique_ptr<KeepAwakeNotifier> m_keepAwake;
    std::unique_ptr<ServerStateHolder> m_serverState;
    std::unique_ptr<FavoritesPeerDirectory> m_peers;
    std::unique_ptr<ServerBindings> m_bindings;
    std::unique_ptr<ServerNotifier> m_server;
    std::unique_ptr<ServerStateSource> m_serverSource;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<ApiPeerProber> m_prober;
    std::unique_ptr<ContainerPresenceEnvironment> m_presenceEnv;
    std::unique_ptr<NearbyDevicesNotifier> m_nearby;
    std::unique_ptr<PresenceChecker> m_presence;
    std::unique_ptr<MulticastService> m_multicast;
    std::unique_ptr<NetworkStateNotifier> m_networkState;
    std::unique_ptr<LazyMdnsBackend> m_mdnsBackend;
    std::unique_ptr<MdnsPresenceService> m_mdns;
    std::unique_ptr<DiscoveryController> m_discovery;
    std::unique_ptr<RegistryBindings> m_registryBindings;
    std::unique_ptr<PowerCommandController> m_commands;
    QMetaObject::Connection m_identityWatch;
    QMetaObject::Connection m_networkStateWatch;
    LifetimeToken m_lifetime;
};

// This installation's identity as the TLS layer takes it.
PeerClientIdentity peerClientIdentity(const StoredSecurityContext& context);

} // namespace tavrimex
