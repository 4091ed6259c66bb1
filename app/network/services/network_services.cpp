/*
 * Builds the network objects in dependency order, wires them together with raw pointers and
 * callbacks, and takes them down in an order that keeps each pointer's target alive. The server,
 * the API client and discovery do not hold each other; they meet in the shared server state and in
 * the registry bindings. Two signal connections keep the result current: a changed identity
 * rebuilds the HTTP clients, and a changed network state restarts discovery. The remaining methods
 * forward to the server or keep-awake, or compute a view from the current state.
 */
#include "network/services/network_services.h"

#include "core/async/detach.h"
#include "core/channel/host_channel.h"
#include "core/favorites/favorites_notifier.h"
#include "core/history/power_history_notifier.h"
#include "core/identity/pem.h"
#include "core/identity/security_context_notifier.h"
#include "core/logging.h"
#include "core/network_log/network_log_notifier.h"
#include "core/providers/provider_container.h"
#include "core/settings/settings_notifier.h"
#include "i18n/locale_settings.h"
#include "network/client/own_server_source.h"
#include "network/client/peer_certificate_registry.h"
#include "network/mdns/avahi_mdns_backend.h"
#include "network/power/keep_awake_notifier.h"
#include "network/power/local_power_executor.h"
#include "network/presence/mdns_presence_service.h"
#include "network/presence/network_state_notifier.h"
#include "network/services/favorites_peer_directory.h"
#include "network/services/presence_bindings.h"
#include "network/services/server_bindings.h"
#include "translations.h"

namespace tavrimex {

// Goes through PEM text because Qt's TLS classes parse encoded input. The key is read as RSA; a
// key of another kind would give a null QSslKey, not an exception.
PeerClientIdentity peerClientIdentity(const StoredSecurityContext& context) {
    PeerClientIdentity identity;
    identity.privateKey = QSslKey(privateKeyToPem(context.privateKey).toUtf8(), QSsl::Rsa, QSsl::Pem);
    identity.certificate = QSslCertificate(certificateToPem(context.certificate).toUtf8(), QSsl::Pem);
    return identity;
}

NetworkServices::NetworkServices(ProviderContainer& container, HostChannel& host,
                                 const LocaleSettings* locale, UiPort* ui, NetworkServicesOptions options)
    : m_container(container), m_host(host), m_locale(locale), m_ui(ui), m_options(std::move(options)) {
    if (!m_locale) {
        m_english = std::make_unique<Translations>();
    }
    // One pass, each part after what it uses. The server's state comes first: the API
    // client and discovery read it, so they need not wait for the server itself.
    m_serverState = std::make_unique<ServerStateHolder>();

    // Captured as a plain pointer so that the registry's callback does not need this object: the
    // registry is shared and may be held elsewhere for longer.
    NetworkLogNotifier* log = &m_container.networkLog();
    m_pins = std::make_shared<PeerCertificateRegistry>(
        PeerCertificateRegistry::Clock{}, [log](const QString& line) { log->appendNetworkLog(line); });
    // Needs m_pins, and has to run before the API client is built on m_httpClients.
    rebuildClients();
    // This class is no QObject, so the notifier itself is the connection's context. Its lifetime
    // says nothing about ours, which is why the destructor disconnects by hand.
    m_identityWatch = QObject::connect(&m_container.securityContext(), &StateHolder::changed,
                                       &m_container.securityContext(), [this] { rebuildClients(); });

    m_executor = std::make_unique<LocalPowerExecutor>(m_host);
    KeepAwakeDependencies deps;
    deps.channel = &m_host;
    deps.history = &m_container.history();
    deps.postInfoNotice = [this](UiText text) { m_container.postInfoNotice(std::move(text)); };
    deps.appendNetworkLog = [log](const QString& line) { log->appendNetworkLog(line); };
    // Looks the label up at each call, so a language change is followed.
    deps.thisDeviceLabel = [this] { return texts().deviceTypeLabels().value(int(DeviceType::thisDevice)); };
    // Callable even before buildPresence() has run: localIps() then gives an empty list.
    deps.thisDevice = [this] { return thisDevice(); };
    deps.clock = m_options.keepAwakeClock;
    deps.secondLength = m_options.keepAwakeSecondLength;
    m_keepAwake = std::make_unique<KeepAwakeNotifier>(std::move(deps));

    m_serverSource = std::make_unique<ServerStateSource>(*m_serverState);
    ApiClientContext api;
    // The address of the member, not of a client: rebuildClients() assigns into the same object,
    // so the API client reaches the new clients after an identity change.
    api.clients = &m_httpClients;
    api.ownFingerprint = m_container.securityContext().state().certificateHash;
    api.deviceInfo = m_container.deviceInfo();
    api.server = m_serverSource.get();
    api.settings = &m_container.settings();
    api.favorites = &m_container.favorites();
    api.networkLog = &m_container.networkLog();
    api.macAddresses = m_options.macAddresses;
    m_api = std::make_unique<ApiClient>(std::move(api), m_options.api);
    m_prober = std::make_unique<ApiPeerProber>(*m_api);

    // Uses m_prober and m_serverState, and creates the four objects that the registry bindings
    // refer to, so it stands between them.
    buildPresence();
    m_registryBindings = std::make_unique<RegistryBindings>(*m_nearby, *m_presence, *m_multicast, *m_mdns);

    m_peers = std::make_unique<FavoritesPeerDirectory>(m_container.favorites(), m_registryBindings.get());
    m_bindings =
        std::make_unique<ServerBindings>(m_container, [this]() -> const Translations& { return texts(); });
    // One ServerBindings object fills five of these roles, and the registry bindings serve as both
    // exit announcer and mDNS access. The pointers own nothing; the destructor therefore resets
    // the server before their targets.
    ServerEnvironment env;
    env.settings = m_bindings.get();
    env.installation = m_bindings.get();
    env.peers = m_peers.get();
    env.networkLog = m_bindings.get();
    env.history = m_bindings.get();
    env.notices = m_bindings.get();
    env.host = m_executor.get();
    env.keepAwake = m_keepAwake.get();
    env.exitAnnouncer = m_registryBindings.get();
    env.ui = m_ui;
    env.mdns = m_registryBindings.get();
    // The notifier keeps a reference to the clock. The fallback is a member, so it outlives the
    // notifier; a clock given in the options has to as well.
    m_server = std::make_unique<ServerNotifier>(
        *m_serverState, env,
        m_options.clock ? *m_options.clock : static_cast<const MonotonicClock&>(m_steadyClock),
        m_options.server);

    PowerCommandContext commands;
    commands.api = m_api.get();
    commands.favorites = &m_container.favorites();
    commands.history = &m_container.history();
    commands.networkLog = &m_container.networkLog();
    commands.settings = &m_container.settings();
    commands.nearby = m_registryBindings.get();
    m_commands = std::make_unique<PowerCommandController>(std::move(commands));
}

// Builds from the registry outwards: the checker needs the nearby list and the prober, multicast
// and mDNS need the checker, and the discovery controller drives them all.
void NetworkServices::buildPresence() {
    m_presenceEnv = std::make_unique<ContainerPresenceEnvironment>(m_container, *m_serverState);
    m_nearby = std::make_unique<NearbyDevicesNotifier>(*m_presenceEnv, m_options.nearby.clock);
    m_presence = std::make_unique<PresenceChecker>(*m_nearby, *m_presenceEnv, *m_prober, m_options.nearby);
    m_multicast =
        std::make_unique<MulticastService>(*m_presenceEnv, *m_nearby, *m_presence, m_options.multicast);

    NetworkStateSources sources;
    HostChannel* host = &m_host;
    // The captured pointer lives in the function object, not in the coroutine's frame, so the
    // function object has to stay alive until its task ends.
    sources.hostInterfaceAddresses = [host]() -> QCoro::Task<QVariant> {
        co_return co_await host->invokeMethod(ChannelMethod::getNetworkInterfaceAddresses);
    };
    sources.watchConnectivity = m_options.watchConnectivity;
    // The start-up asks for the first refresh itself.
    m_networkState = std::make_unique<NetworkStateNotifier>(std::move(sources), false);

    m_mdnsBackend = std::make_unique<LazyMdnsBackend>(m_options.mdnsBackend);
    // The callbacks below hold these raw pointers, so the destructor resets the mDNS service and
    // the discovery controller before the backend and the network state.
    LazyMdnsBackend* backend = m_mdnsBackend.get();
    NetworkStateNotifier* state = m_networkState.get();
    m_mdns = std::make_unique<MdnsPresenceService>(
        *m_presenceEnv, *m_nearby, *m_presence, *m_mdnsBackend, [state] { return state->state().localIps; },
        [backend] { backend->refreshAddresses(); });
    m_discovery = std::make_unique<DiscoveryController>(
        *m_presenceEnv, *m_nearby, *m_presence, *m_multicast, *m_mdns,
        [state] { return state->legacyScanAddresses(); }, m_options.discovery);

    // Every replaced network state restarts discovery (the app root's subscription).
    DiscoveryController* discovery = m_discovery.get();
    // Disconnecting stops new restarts but not one already running. Its error handler checks this
    // watch, so a failure that arrives after destruction is not logged.
    const auto alive = m_lifetime.watch();
    m_networkStateWatch = QObject::connect(
        m_networkState.get(), &StateHolder::changed, m_networkState.get(), [discovery, alive] {
            detach(discovery->onNetworkStateChanged(), [alive](const std::exception& e) {
                if (alive) {
                    qCWarning(lcNetwork).noquote()
                        << withError(QStringLiteral("Discovery restart failed"), QString::fromUtf8(e.what()));
                }
            });
        });
}

// Both connections go first, so that no change signal reaches a partly dismantled object; the
// identity notifier belongs to the container and lives on.
NetworkServices::~NetworkServices() {
    QObject::disconnect(m_identityWatch);
    QObject::disconnect(m_networkStateWatch);
    m_lifetime.end();
    // The reverse of the build: the server first (its routes use everything below), then
    // the commands, then discovery from the controller down to the registry it feeds.
    m_server.reset();
    m_bindings.reset();
    m_peers.reset();
    // Before the registry bindings, which the commands use as their nearby source.
    m_commands.reset();
    m_registryBindings.reset();
    m_discovery.reset();
    m_mdns.reset();
    m_mdnsBackend.reset();
    m_networkState.reset();
    m_multicast.reset();
    m_presence.reset();
    m_nearby.reset();
    m_presenceEnv.reset();
    // The prober refers to the API client, which in turn points at the server source, hence this
    // order of three.
    m_prober.reset();
    m_api.reset();
    m_serverSource.reset();
    m_keepAwake.reset();
    // Cleared only once the API client that points at them is gone. The server state and the
    // executor are left to member destruction, after their users.
    if (m_httpClients.discoveryClient) {
        m_httpClients = HttpClients{};
    }
}

// The identity is renewed first because the clients are created from it. The same pin registry is
// passed each time, so its contents carry over to the new clients.
void NetworkServices::rebuildClients() {
    m_clientIdentity = peerClientIdentity(m_container.securityContext().state());
    m_httpClients = createHttpClients(m_clientIdentity, m_pins);
}

// m_english is created exactly when no locale settings were given, so one of the two is present.
const Translations& NetworkServices::texts() const {
    return m_locale ? m_locale->currentTranslations() : *m_english;
}

QCoro::Task<std::optional<ServerState>> NetworkServices::startServer() {
    co_return co_await m_server->startServerFromSettings();
}

QCoro::Task<> NetworkServices::stopServer() {
    co_await m_server->stopServer();
}

QCoro::Task<> NetworkServices::answerPendingPairing(bool approve) {
    co_await m_server->answerPendingPairing(approve);
}

QCoro::Task<> NetworkServices::stopKeepAwakeOnExit() {
    co_await m_keepAwake->stopKeepAwakeOnExit();
}

QCoro::Task<> NetworkServices::announceExitBeforePowerAction(PowerAction action) {
    if (!isGoingAway(action)) {
        co_return;
    }
    co_await announceExitBeforeGoingAway(m_registryBindings.get());
}

// Computed anew at each call. With a server published on port 41285, that port and its alias are
// passed on; while stopped, the optional stays empty.
Device NetworkServices::thisDevice() const {
    std::optional<RunningServerInfo> running;
    if (const auto& state = m_serverState->state()) {
        running = RunningServerInfo{state->port, state->alias};
    }
    return thisDeviceView(localIps(), running, m_container.securityContext().state().certificateHash,
                          m_container.deviceInfo());
}

QStringList NetworkServices::localIps() const {
    // Null while the constructor has not reached buildPresence() and again during destruction,
    // when callbacks may still ask.
    return m_networkState ? m_networkState->state().localIps : QStringList{};
}

// The host name is copied into the factory, which needs no NetworkServices and can thus be made
// before one exists. Each call of the factory creates a new backend.
MdnsBackendFactory NetworkServices::embeddedMdns(QString hostName) {
    return
        [hostName]() -> std::unique_ptr<MdnsBackend> { return std::make_unique<AvahiMdnsBackend>(hostName); };
}

} // namespace tavrimex
