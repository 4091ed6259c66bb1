/*
 * Adapts the discovery classes and the provider container to the narrow interfaces that the
 * server, the outgoing commands and discovery itself depend on. Most methods forward one call or
 * copy fields into a plain struct. The starts of mDNS and the contact with an announcing peer run
 * detached through runInBackground, while stops, rechecks and the exit announcement are awaited by
 * the caller and pass their exceptions on. The adapters hold references and own none of the
 * services behind them, so those services must outlive the adapters. LazyMdnsBackend is the
 * exception: it owns the mDNS stack that its factory creates.
 */
#include "network/services/presence_bindings.h"

#include "core/favorites/favorites_notifier.h"
#include "core/identity/security_context_notifier.h"
#include "core/logging.h"
#include "core/network_log/network_log_notifier.h"
#include "core/providers/provider_container.h"
#include "core/settings/settings_notifier.h"
#include "network/client/api_client.h"
#include "network/presence/mdns_presence_service.h"
#include "network/presence/multicast_service.h"
#include "network/presence/nearby_devices_notifier.h"
#include "network/presence/presence_checker.h"
#include "network/server/server_state.h"

namespace tavrimex {

namespace {

// Runs a task to its end without anyone waiting for it; a failure is logged.
void runInBackground(QCoro::Task<> task, QString what) {
    // The lambda captures nothing and takes its data as parameters, because parameters are moved
    // into the coroutine frame, while captures would die with the temporary lambda at the end of
    // this statement. The returned task is dropped, which detaches the coroutine instead of
    // cancelling it.
    [](QCoro::Task<> t, QString name) -> QCoro::Task<> {
        try {
            co_await t;
        } catch (const std::exception& e) {
            qCWarning(lcNearbyDevices).noquote()
                << withError(name + QStringLiteral(" failed"), QString::fromUtf8(e.what()));
        }
    }(std::move(task), std::move(what));
}

// Asks the peer for its description and adds the answer to the registry. All arguments are values
// or pointers to longer-lived services, since the caller has returned by the time the answer
// arrives. An unanswered request ends quietly without an entry.
QCoro::Task<> contactBack(LifetimeToken::Watch alive, NearbyDevicesNotifier* registry,
                          PresenceChecker* checker, QString ip, int port,
                          std::optional<QString> fingerprint) {
    const std::optional<Device> device = co_await checker->requestDeviceInfo(ip, port, fingerprint);
    // The lifetime watch is tested first because the bindings may have been destroyed during the
    // request, and the registry pointer must not be followed then. Discoverability is read again
    // because the user may have switched it off since contactAnnouncingPeer looked.
    if (!alive || !device || !registry->state().discoverable) {
        co_return;
    }
    registry->upsertDevice(*device);
}

} // namespace

ContainerPresenceEnvironment::ContainerPresenceEnvironment(ProviderContainer& container,
                                                           const ServerStateHolder& server)
    : m_container(container), m_server(server) {}

// Returns a copy, so a scan that keeps it across a suspension works with one consistent set of
// values; changed settings show up at the next call.
DiscoverySettings ContainerPresenceEnvironment::discoverySettings() const {
    const SettingsState& s = m_container.settings().state();
    DiscoverySettings out;
    out.deviceName = s.deviceName;
    out.port = s.port;
    out.mdnsScan = s.mdnsScan;
    out.multicastScan = s.multicastScan;
    out.fullNetScan = s.fullNetScan;
    out.scanIpRange = s.scanIpRange;
    out.multicastGroup = s.multicastGroup;
    out.multicastPort = s.multicastPort;
    return out;
}

// An empty state means that no server is running. The port comes from the running server rather
// than from the settings, which may have been edited since it started.
std::optional<int> ContainerPresenceEnvironment::runningServerPort() const {
    if (const auto& state = m_server.state()) {
        return state->port;
    }
    return std::nullopt;
}

QString ContainerPresenceEnvironment::ownFingerprint() const {
    return m_container.securityContext().state().certificateHash;
}

FavoriteList ContainerPresenceEnvironment::favorites() const {
    return m_container.favorites().state();
}

// The action is taken by value so that the coroutine frame owns it before it is moved into the
// dispatch.
QCoro::Task<> ContainerPresenceEnvironment::updateFavorite(UpdateFavoriteAction update) {
    co_await m_container.favorites().dispatch(std::move(update));
}

void ContainerPresenceEnvironment::appendNetworkLog(const QString& line) {
    m_container.networkLog().appendNetworkLog(line);
}

QCoro::Task<std::optional<Device>> ApiPeerProber::probeInfo(QString ip, int port,
                                                            std::optional<QString> expectedFingerprint) {
    co_return co_await m_api.probeInfo(false, std::move(ip), port, std::move(expectedFingerprint));
}

// The client takes the fingerprint first here, whereas its probeInfo takes it last, so the two
// calls cannot be swapped by position.
QCoro::Task<std::optional<Device>> ApiPeerProber::sendHello(QString ip, int port,
                                                            std::optional<QString> expectedFingerprint) {
    co_return co_await m_api.sendHello(std::move(expectedFingerprint), std::move(ip), port);
}

RegistryBindings::RegistryBindings(NearbyDevicesNotifier& registry, PresenceChecker& checker,
                                   MulticastService& multicast, MdnsPresenceService& mdns)
    : m_registry(registry), m_checker(checker), m_multicast(multicast), m_mdns(mdns) {}

RegistryBindings::~RegistryBindings() = default;

bool RegistryBindings::isDiscoverable() const {
    return m_registry.state().discoverable;
}

void RegistryBindings::upsertDevice(const Device& device) {
    m_registry.upsertDevice(device);
}

void RegistryBindings::contactAnnouncingPeer(const QString& ip, int port,
                                             const std::optional<QString>& fingerprint) {
    // While this device is not discoverable no request leaves at all; contactBack repeats the test
    // once the answer is in.
    if (!m_registry.state().discoverable) {
        return;
    }
    const auto& devices = m_registry.state().devices;
    // The registry is keyed by address, so a known address alone is not enough. A peer held with
    // port 5000 that now announces 5001, or one with a new fingerprint, is asked again.
    // Fingerprints compare without regard to case, as hex digits may come in either. An
    // announcement without a fingerprint matches on address and port alone.
    if (const auto held = devices.find(ip);
        held != devices.end() && held->second.port == port &&
        (!fingerprint || held->second.fingerprint.compare(*fingerprint, Qt::CaseInsensitive) == 0)) {
        return;
    }
    // The address and fingerprint references belong to the caller; contactBack copies them before
    // its first suspension. The watch ties the task to this object's lifetime.
    runInBackground(contactBack(m_lifetime.watch(), &m_registry, &m_checker, ip, port, fingerprint),
                    QStringLiteral("Contact-back"));
}

void RegistryBindings::expectOffline(const Device& device, PowerAction action) {
    m_checker.expectOffline(device, action);
}

QCoro::Task<bool> RegistryBindings::recheckDevice(Device device) {
    const bool answered = co_await m_checker.recheckDevice(std::move(device));
    co_return answered;
}

QCoro::Task<> RegistryBindings::sendExitAnnouncement() {
    co_await m_multicast.sendMulticastAnnouncement(true, false, false);
}

// Returns before advertising is up. A failure, such as an MdnsError from the lazy backend, reaches
// the log only and not the caller.
void RegistryBindings::startAdvertising(int port) {
    runInBackground(m_mdns.advertise(port), QStringLiteral("mDNS advertising"));
}

void RegistryBindings::startBrowsing() {
    runInBackground(m_mdns.browse(), QStringLiteral("mDNS browsing"));
}

QCoro::Task<> RegistryBindings::stopAdvertising() {
    co_await m_mdns.stopAdvertising();
}

QCoro::Task<> RegistryBindings::stopBrowsing() {
    co_await m_mdns.stopBrowsing();
}

LazyMdnsBackend::~LazyMdnsBackend() = default;

// Gives the one stack shared by broadcasts and discoveries, creating it when it is first needed.
// The reference stays valid for as long as this object lives, because a created stack is never
// replaced.
MdnsBackend& LazyMdnsBackend::backend() {
    if (!m_backend) {
        // Calling an empty std::function would throw std::bad_function_call, so a missing factory
        // is reported as the same MdnsError type as the other failures.
        if (!m_factory) {
            throw MdnsError(QStringLiteral("mDNS is not available in this build"));
        }
        m_backend = m_factory(); // throws MdnsError; the next use tries again
        // A factory may also return null instead of throwing. The member then stays empty, so the
        // next use calls the factory again.
        if (!m_backend) {
            throw MdnsError(QStringLiteral("mDNS is not available"));
        }
    }
    return *m_backend;
}

std::unique_ptr<MdnsBroadcast> LazyMdnsBackend::createBroadcast(const MdnsServiceDescription& description) {
    return backend().createBroadcast(description);
}

std::unique_ptr<MdnsDiscovery> LazyMdnsBackend::createDiscovery(const QString& serviceType) {
    return backend().createDiscovery(serviceType);
}

void LazyMdnsBackend::refreshAddresses() {
    if (m_backend) {
        m_backend->refreshAddresses();
    }
}

// A fingerprint starting "A1B2C3D4E5" gives "tavrimex-a1b2c3d4". One shorter than eight characters
// is used whole, and an empty one leaves just the prefix.
QString mdnsHostNameFor(const QString& fingerprint) {
    return QStringLiteral("tavrimex-") + fingerprint.left(8).toLower();
}

} // namespace tavrimex
