#pragma once

#include "core/async/lifetime_token.h"
#include "core/async/serial_queue.h"
#include "core/state_holder.h"
#include "network/discovery/network_adapter.h"

#include <QCoroTask>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavrimex {

class NetworkChangeWatcher;

// This computer's private IPv4 addresses as discovery publishes and ranks them.
struct NetworkState {
    QStringList localIps;
    bool initialized = false;

    bool operator==(const NetworkState&) const = default;
};

// Where the notifier reads the adapters. Each source may throw; the notifier falls back.
struct NetworkStateSources {
    // The host's "getNetworkInterfaceAddresses" answer (a list of maps).
    std::function<QCoro::Task<QVariant>()> hostInterfaceAddresses;
    // The platform's interface list, used when the host fails or answers something malformed.
    std::function<QList<NetworkAdapter>()> platformAdapters = platformNetworkAdapters;
    // The Wi-Fi IPv4 address, when the platform knows one.
    std::function<std::optional<QString>()> wifiAddress;
    // Watch the kernel's connectivity events (off in tests that drive changes themselves).
    bool watchConnectivity = true;
};

// Reads one entry of the host's answer; none when a key is missing or of another type.
std::optional<NetworkAdapter> adapterFromMap(const QVariantMap& map);
// The whole answer, none when it is not a list of maps that adapterFromMap accepts.
std::optional<QList<NetworkAdapter>> adaptersFromHostAnswer(const QVariant& answer);

// Holds NetworkState and the legacy scan addresses. Refreshes run one at a time, each from
// the state left by the one before, so an older result never overwrites a newer one. The
// state is replaced (and changed() emitted) only when the ordered address list changed, or
// on the first refresh; the legacy addresses are read on demand and follow every refresh.
class NetworkStateNotifier : public ValueHolder<NetworkState> {
public:
    explicit NetworkStateNotifier(NetworkStateSources sources, bool refreshAtCreation = true,
                                  QObject* parent = nullptr);
    ~NetworkStateNotifier();
    NetworkStateNotifier(const NetworkStateNotifier&) = delete;
    NetworkStateNotifier& operator=(const NetworkStateNotifier&) = delete;

    const QStringList& legacyScanAddresses() const { return m_legacy; }

    // RefreshNetworkStateAction: subscribes to connectivity changes once, then refreshes.
    QCoro::Task<> refreshNetworkState();
    // NetworkChangedAction: refreshes (the debounced connectivity change).
    QCoro::Task<> reloadNetworkState();

    QCoro::Task<QList<NetworkAdapter>> listNetworkAdapters();
    // The watcher of connectivity changes, once subscribed.
    NetworkChangeWatcher* watcher() const { return m_watcher.get(); }

private:
    QCoro::Task<> updateNetworkState();
    QCoro::Task<LocalAddresses> gatherLocalAddresses();
    void listenConnectivityChanges();

    NetworkStateSources m_sources;
    QStringList m_legacy;
    std::unique_ptr<NetworkChangeWatcher> m_watcher;
    bool m_subscribed = false;
    SerialQueue m_refreshes;
    LifetimeToken m_lifetime;
};

} // namespace tavrimex
