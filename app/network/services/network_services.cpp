#include "network/services/network_services.h"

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
#include "network/presence/mdns_presence_service.h"
#include "network/presence/network_state_notifier.h"
#include "network/services/favorites_peer_directory.h"
#include "network/services/keep_awake_notifier.h"
#include "network/services/local_power_executor.h"
#include "network/services/presence_bindings.h"
#include "network/services/server_bindings.h"
#include "translations.h"

namespace tavrimex {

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
    NetworkLogNotifier* log = &m_container.networkLog();
    m_pins = std::make_shared<PeerCertificateRegistry>(
        PeerCertificateRegistry::Clock{}, [log](const QString& line) { log->appendNetworkLog(line); });
    rebuildClients();
    m_identityWatch = QObject::connect(&m_container.securityContext(), &StateHolder::changed,
                                       &m_container.securityContext(), [this] { rebuildClients(); });

    m_executor = std::make_unique<LocalPowerExecutor>(m_host);

    KeepAwakeDependencies deps;
    deps.channel = &m_host;
    deps.history = &m_container.history();
    deps.postInfoNotice = [this](UiText text) { m_container.postInfoNotice(std::move(text)); };
    deps.appendNetworkLog = [log](const QString& line) { log->appendNetworkLog(line); };
    deps.thisDeviceLabel = [this] { return texts().deviceTypeLabels().value(int(DeviceType::thisDevice)); };
    deps.thisDevice = [this] { return thisDevice(); };
    deps.clock = m_options.keepAwakeClock;
    deps.secondLength = m_options.keepAwakeSecondLength;
    m_keepAwake = std::make_unique<KeepAwakeNotifier>(std::move(deps));

    m_peers = std::make_unique<FavoritesPeerDirectory>(m_container.favorites());
    m_bindings = std::make_unique<ServerBindings>(m_container, *m_keepAwake, *m_executor,
                                                  [this]() -> const Translations& { return texts(); });

    ServerEnvironment env;
    env.settings = m_bindings.get();
    env.installation = m_bindings.get();
    env.peers = m_peers.get();
    env.networkLog = m_bindings.get();
    env.history = m_bindings.get();
    env.notices = m_bindings.get();
    env.host = m_bindings.get();
    env.keepAwake = m_bindings.get();
    env.ui = m_ui;
    env.mdns = m_bindings.get();
    m_server = std::make_unique<ServerNotifier>(
        env, m_options.clock ? *m_options.clock : static_cast<const MonotonicClock&>(m_steadyClock),
        m_options.server);
    buildPresence();
}

void NetworkServices::buildPresence() {
    m_serverSource = std::make_unique<ServerStateSource>(*m_server);
    ApiClientContext api;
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

    m_presenceEnv = std::make_unique<ContainerPresenceEnvironment>(m_container, *m_server);
    m_nearby = std::make_unique<NearbyDevicesNotifier>(*m_presenceEnv, *m_prober, m_options.nearby);
    m_multicast = std::make_unique<MulticastService>(*m_presenceEnv, *m_nearby, m_options.multicast);
    m_nearby->setMulticastService(m_multicast.get());

    NetworkStateSources sources;
    HostChannel* host = &m_host;
    sources.hostInterfaceAddresses = [host]() -> QCoro::Task<QVariant> {
        co_return co_await host->invokeMethod(QStringLiteral("getNetworkInterfaceAddresses"));
    };
    sources.watchConnectivity = m_options.watchConnectivity;
    // The start-up asks for the first refresh itself.
    m_networkState = std::make_unique<NetworkStateNotifier>(std::move(sources), false);

    m_mdnsBackend = std::make_unique<LazyMdnsBackend>(m_options.mdnsBackend);
    LazyMdnsBackend* backend = m_mdnsBackend.get();
    NetworkStateNotifier* state = m_networkState.get();
    m_mdns = std::make_unique<MdnsPresenceService>(
        *m_presenceEnv, *m_nearby, *m_mdnsBackend, [state] { return state->state().localIps; },
        [backend] {
            if (auto* avahi = dynamic_cast<AvahiMdnsBackend*>(backend->created())) {
                avahi->refreshAddresses();
            }
        });
    m_discovery = std::make_unique<DiscoveryController>(
        *m_presenceEnv, *m_nearby, *m_multicast, *m_mdns, [state] { return state->legacyScanAddresses(); },
        m_options.discovery);

    // Every replaced network state restarts discovery (the app root's listener).
    std::weak_ptr<int> alive = m_alive;
    DiscoveryController* discovery = m_discovery.get();
    m_networkState->addListener([alive, discovery] {
        if (alive.expired()) {
            return;
        }
        [](DiscoveryController* controller, std::weak_ptr<int> token) -> QCoro::Task<> {
            try {
                co_await controller->onNetworkStateChanged();
            } catch (const std::exception& e) {
                if (!token.expired()) {
                    qCWarning(lcNetwork).noquote()
                        << withError(QStringLiteral("Discovery restart failed"), QString::fromUtf8(e.what()));
                }
            }
        }(discovery, alive);
    });

    m_registryBindings = std::make_unique<RegistryBindings>(*m_nearby, *m_mdns);
    m_peers->attachRegistry(m_registryBindings.get());
    m_bindings->attachExitAnnouncer(m_registryBindings.get());
    m_bindings->attachMdns(m_registryBindings.get());

    PowerCommandContext commands;
    commands.api = m_api.get();
    commands.favorites = &m_container.favorites();
    commands.history = &m_container.history();
    commands.networkLog = &m_container.networkLog();
    commands.settings = &m_container.settings();
    commands.nearby = m_registryBindings.get();
    m_commands = std::make_unique<PowerCommandController>(std::move(commands));
}

NetworkServices::~NetworkServices() {
    QObject::disconnect(m_identityWatch);
    m_alive.reset();
    // The server goes first: its routes use everything below. Then discovery, from the
    // controller down to the registry it feeds.
    m_server.reset();
    m_peers->attachRegistry(nullptr);
    m_bindings->attachExitAnnouncer(nullptr);
    m_bindings->attachMdns(nullptr);
    m_commands.reset();
    m_registryBindings.reset();
    m_discovery.reset();
    m_mdns.reset();
    m_mdnsBackend.reset();
    m_networkState.reset();
    m_nearby->setMulticastService(nullptr);
    m_multicast.reset();
    m_nearby.reset();
    m_presenceEnv.reset();
    m_prober.reset();
    m_api.reset();
    m_serverSource.reset();
    m_bindings.reset();
    m_peers.reset();
    m_keepAwake.reset();
    if (m_httpClients.discoveryClient) {
        m_httpClients = HttpClients{};
    }
}

void NetworkServices::rebuildClients() {
    m_clientIdentity = peerClientIdentity(m_container.securityContext().state());
    m_httpClients = createHttpClients(m_clientIdentity, m_pins);
}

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
    const auto& state = m_server->serverState();
    if (!state || !state->pairResponseHandler) {
        co_return;
    }
    // The decision of the request that waits now; copies share its sink.
    PairingDecision decision = *state->pairResponseHandler;
    const std::optional<QString> waiting = state->pairFingerprint;
    const std::optional<FavoriteDevice> candidate = state->pairCandidate;
    if (!approve) {
        decision.answer(false);
        co_return;
    }
    // Only the candidate of the request that waits now; an older one never gets stored.
    if (!candidate || candidate->fingerprint != waiting.value_or(QString())) {
        qCWarning(lcServer).noquote()
            << QStringLiteral("No pairing candidate for the waiting request; declined");
        decision.answer(false);
        co_return;
    }
    const std::optional<FavoriteDevice> previous = m_peers->favoriteByFingerprint(candidate->fingerprint);
    std::exception_ptr failure;
    try {
        AddFavoriteAction add{*candidate};
        co_await m_container.favorites().dispatch(std::move(add));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A pairing the peer believes in but this side never stored would fail its every
        // later request: decline instead.
        decision.answer(false);
        std::rethrow_exception(failure);
    }
    if (decision.isClosed()) {
        // The request ran out of time (or the server stopped) during the write and the
        // peer was declined: undo the store so both sides agree there is no pairing.
        qCWarning(lcServer).noquote()
            << QStringLiteral("Pairing request ended before its approval was stored");
        if (previous) {
            AddFavoriteAction restore{*previous};
            co_await m_container.favorites().dispatch(std::move(restore));
        } else {
            RemoveFavoriteAction remove{candidate->fingerprint};
            co_await m_container.favorites().dispatch(std::move(remove));
        }
        co_return;
    }
    decision.answer(true);
}

QCoro::Task<> NetworkServices::stopKeepAwakeOnExit() {
    co_await m_keepAwake->stopKeepAwakeOnExit();
}

QCoro::Task<> NetworkServices::announceExitBeforePowerAction(PowerAction action) {
    if (!isGoingAway(action)) {
        co_return;
    }
    co_await m_bindings->sendExitAnnouncement();
}

Device NetworkServices::thisDevice() const {
    std::optional<RunningServerInfo> running;
    if (const auto& state = m_server ? m_server->serverState() : std::optional<ServerState>{}) {
        running = RunningServerInfo{state->port, state->alias};
    }
    return thisDeviceView(localIps(), running, m_container.securityContext().state().certificateHash,
                          m_container.deviceInfo());
}

QStringList NetworkServices::localIps() const {
    return m_networkState ? m_networkState->state().localIps : QStringList{};
}

MdnsBackendFactory NetworkServices::embeddedMdns(QString hostName) {
    return
        [hostName]() -> std::unique_ptr<MdnsBackend> { return std::make_unique<AvahiMdnsBackend>(hostName); };
}

} // namespace tavrimex
