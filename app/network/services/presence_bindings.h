#pragma once

#include "core/async/lifetime_token.h"
#include "network/commands/command_ports.h"
#include "network/mdns/mdns_backend.h"
#include "network/presence/presence_ports.h"
#include "network/server/server_environment.h"
#include "network/services/nearby_registry_port.h"

#include <functional>
#include <memory>

namespace tavrimex {

class ApiClient;
class MdnsPresenceService;
class MulticastService;
class NearbyDevicesNotifier;
class PresenceChecker;
class ProviderContainer;
class ServerStateHolder;

// Discovery's view of the provider container: the settings, the running server, the
// identity, the favourites and the network log, read afresh on every call.
class ContainerPresenceEnvironment final : public PresenceEnvironment {
public:
    ContainerPresenceEnvironment(ProviderContainer& container, const ServerStateHolder& server);

    DiscoverySettings discoverySettings() const override;
    std::optional<int> runningServerPort() const override;
    QString ownFingerprint() const override;
    FavoriteList favorites() const override;
    QCoro::Task<> updateFavorite(UpdateFavoriteAction update) override;
    void appendNetworkLog(const QString& line) override;

private:
    ProviderContainer& m_container;
    const ServerStateHolder& m_server;
};

// The registry's two probes over the API client.
class ApiPeerProber final : public PeerProber {
public:
    explicit ApiPeerProber(ApiClient& api) : m_api(api) {}

    QCoro::Task<std::optional<Device>> probeInfo(QString ip, int port,
                                                 std::optional<QString> expectedFingerprint) override;
    QCoro::Task<std::optional<Device>> sendHello(QString ip, int port,
                                                 std::optional<QString> expectedFingerprint) override;

private:
    ApiClient& m_api;
};

// The nearby-device registry and the mDNS service as the server and the outgoing
// commands use them.
class RegistryBindings final : public NearbyRegistryPort,
                               public NearbyDevicesSink,
                               public ExitAnnouncer,
                               public MdnsControl {
public:
    RegistryBindings(NearbyDevicesNotifier& registry, PresenceChecker& checker, MulticastService& multicast,
                     MdnsPresenceService& mdns);
    ~RegistryBindings() override;

    // NearbyRegistryPort
    bool isDiscoverable() const override;
    void upsertDevice(const Device& device) override;
    // Asks the peer for its description unless the registry already lists it at that
    // address and port (with the announced fingerprint, when one was announced).
    void contactAnnouncingPeer(const QString& ip, int port,
                               const std::optional<QString>& fingerprint) override;
    // NearbyDevicesSink
    void expectOffline(const Device& device, PowerAction action) override;
    QCoro::Task<bool> recheckDevice(Device device) override;
    // ExitAnnouncer
    QCoro::Task<> sendExitAnnouncement() override;
    // MdnsControl: advertising and browsing start in the background.
    void startAdvertising(int port) override;
    void startBrowsing() override;
    QCoro::Task<> stopAdvertising() override;
    QCoro::Task<> stopBrowsing() override;

private:
    NearbyDevicesNotifier& m_registry;
    PresenceChecker& m_checker;
    MulticastService& m_multicast;
    MdnsPresenceService& m_mdns;
    LifetimeToken m_lifetime;
};

// Creates the real mDNS stack on first use, so that an installation with mDNS switched
// off never opens its sockets. A stack that cannot be created fails each use with the
// MdnsError of its creation.
class LazyMdnsBackend final : public MdnsBackend {
public:
    using Factory = std::function<std::unique_ptr<MdnsBackend>()>;
    explicit LazyMdnsBackend(Factory factory) : m_factory(std::move(factory)) {}
    ~LazyMdnsBackend() override;

    std::unique_ptr<MdnsBroadcast> createBroadcast(const MdnsServiceDescription& description) override;
    std::unique_ptr<MdnsDiscovery> createDiscovery(const QString& serviceType) override;
    // Passed on to the stack once it exists; before that it has published nothing to refresh,
    // and a refresh must not be what opens its sockets.
    void refreshAddresses() override;

private:
    MdnsBackend& backend();

    Factory m_factory;
    std::unique_ptr<MdnsBackend> m_backend;
};

// The mDNS host name of this installation: "tavrimex-" and the first eight hex digits of
// its fingerprint, so that two installations on one machine never claim the same name.
QString mdnsHostNameFor(const QString& fingerprint);

} // namespace tavrimex
