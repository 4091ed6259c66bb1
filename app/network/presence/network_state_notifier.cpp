/*
 * Turns the adapters reported by the host or the platform into the local address list that the
 * rest of the app observes. Explicit refreshes and connectivity changes both go through
 * reloadNetworkState, whose queue runs one updateNetworkState at a time. That job gathers the
 * addresses, stores the legacy scan list and then publishes the state. A source that throws a
 * std::exception is replaced or left out along the way, so the refresh still publishes, if need be
 * from an empty adapter list.
 */
#include "network/presence/network_state_notifier.h"

#include "core/async/detach.h"
#include "core/logging.h"
#include "network/discovery/ipv4_address.h"
#include "network/discovery/network_change_watcher.h"

namespace tavrimex {

std::optional<NetworkAdapter> adapterFromMap(const QVariantMap& map) {
    // Compares the stored type exactly, because QVariant converts freely: without this check the
    // text "24" would pass as a prefix length through toInt().
    const auto has = [&](const char* key, QMetaType::Type type) {
        const auto it = map.find(QString::fromLatin1(key));
        return it != map.end() && it->typeId() == type;
    };
    // Both integer widths are accepted, while a double such as 24.0 makes the entry malformed.
    const bool intIndex = has("interfaceIndex", QMetaType::Int) || has("interfaceIndex", QMetaType::LongLong);
    const bool intPrefix = has("prefixLength", QMetaType::Int) || has("prefixLength", QMetaType::LongLong);
    if (!has("address", QMetaType::QString) || !has("interfaceName", QMetaType::QString) || !intIndex ||
        !intPrefix || !has("isUp", QMetaType::Bool) || !has("isPreferred", QMetaType::Bool)) {
        return std::nullopt;
    }
    NetworkAdapter adapter;
    adapter.address = map.value(QStringLiteral("address")).toString();
    adapter.interfaceName = map.value(QStringLiteral("interfaceName")).toString();
    adapter.interfaceIndex = map.value(QStringLiteral("interfaceIndex")).toInt();
    adapter.prefixLength = map.value(QStringLiteral("prefixLength")).toInt();
    adapter.isUp = map.value(QStringLiteral("isUp")).toBool();
    adapter.isPreferred = map.value(QStringLiteral("isPreferred")).toBool();
    return adapter;
}

std::optional<QList<NetworkAdapter>> adaptersFromHostAnswer(const QVariant& answer) {
    if (answer.typeId() != QMetaType::QVariantList) {
        return std::nullopt;
    }
    QList<NetworkAdapter> adapters;
    for (const auto& entry : answer.toList()) {
        // One bad entry rejects the whole answer, so the caller falls back to the platform list
        // rather than working from a partial one. An empty list is valid and gives an empty
        // result, not none.
        if (entry.typeId() != QMetaType::QVariantMap) {
            return std::nullopt;
        }
        auto adapter = adapterFromMap(entry.toMap());
        if (!adapter) {
            return std::nullopt;
        }
        adapters << *adapter;
    }
    return adapters;
}

NetworkStateNotifier::NetworkStateNotifier(NetworkStateSources sources, bool refreshAtCreation,
                                           QObject* parent)
    : ValueHolder<NetworkState>(NetworkState{}, parent), m_sources(std::move(sources)) {
    if (refreshAtCreation) {
        // Nobody awaits this first refresh. QCoro tasks start at once, so the subscription is
        // already made when the constructor returns.
        detach(refreshNetworkState());
    }
}

NetworkStateNotifier::~NetworkStateNotifier() = default;

void NetworkStateNotifier::listenConnectivityChanges() {
    if (m_subscribed) {
        return;
    }
    // Set even when watching is switched off: later refreshes then leave at the first check, and
    // watcher() stays null.
    m_subscribed = true;
    if (!m_sources.watchConnectivity) {
        return;
    }
    // The watcher debounces bursts of kernel events by 400 ms into one change.
    m_watcher = std::make_unique<NetworkChangeWatcher>();
    // The watcher is also the context object, so the connection ends with it and the captured
    // notifier is not called afterwards.
    QObject::connect(m_watcher.get(), &NetworkChangeWatcher::changed, m_watcher.get(),
                     [this] { detach(reloadNetworkState()); });
    m_watcher->start();
}

QCoro::Task<> NetworkStateNotifier::refreshNetworkState() {
    listenConnectivityChanges();
    co_await reloadNetworkState();
}

QCoro::Task<> NetworkStateNotifier::reloadNetworkState() {
    // Queued as a function, not as a started task: calling updateNetworkState() here would begin
    // reading at once and overlap a refresh that is still running.
    std::function<QCoro::Task<>()> job = [this] { return updateNetworkState(); };
    co_await m_refreshes.enqueue<void>(std::move(job));
}

QCoro::Task<QList<NetworkAdapter>> NetworkStateNotifier::listNetworkAdapters() {
    if (m_sources.hostInterfaceAddresses) {
        try {
            const QVariant answer = co_await m_sources.hostInterfaceAddresses();
            // A malformed answer falls through to the platform list just as an exception does. A
            // well-formed empty list is returned as it is, without asking the platform.
            if (auto adapters = adaptersFromHostAnswer(answer)) {
                co_return *adapters;
            }
        } catch (const std::exception&) {
            // The platform list stands in for a host that cannot list its adapters.
        }
    }
    co_return m_sources.platformAdapters ? m_sources.platformAdapters() : QList<NetworkAdapter>{};
}

QCoro::Task<LocalAddresses> NetworkStateNotifier::gatherLocalAddresses() {
    std::optional<QString> wifi;
    if (m_sources.wifiAddress) {
        try {
            // On failure wifi stays unset and the selection goes on with the adapters alone.
            wifi = m_sources.wifiAddress();
        } catch (const std::exception& e) {
            qCWarning(lcNetworkInfo).noquote()
                << withError(QStringLiteral("Failed to get wifi IP"), QString::fromUtf8(e.what()));
        }
    }
    // Declared outside the try block, so that a failed listing leaves it empty and a known Wi-Fi
    // address still reaches the selection.
    QList<NetworkAdapter> adapters;
    try {
        adapters = co_await listNetworkAdapters();
    } catch (const std::exception& e) {
        qCInfo(lcNetworkInfo).noquote()
            << withError(QStringLiteral("Failed to get network interfaces"), QString::fromUtf8(e.what()));
    }
    LocalAddresses result = selectLocalAddresses(adapters, wifi);
    if (!result.ignored.isEmpty()) {
        QStringList items;
        for (const auto& adapter : result.ignored) {
            items << adapter.toString();
        }
        qCInfo(lcNetworkInfo).noquote()
            << "Ignoring automatic legacy scan addresses:" << formatAddressList(items);
    }
    co_return result;
}

QCoro::Task<> NetworkStateNotifier::updateNetworkState() {
    // Taken before the await, since the notifier may be destroyed while the host is answering;
    // after that no member may be touched.
    const auto alive = m_lifetime.watch();
    const LocalAddresses gathered = co_await gatherLocalAddresses();
    if (!alive) {
        co_return;
    }
    // Stored before publishing, so a listener that reads legacyScanAddresses() gets the list of
    // the same refresh. It is replaced even when the published state stays equal.
    m_legacy = gathered.legacyScan;
    qCInfo(lcNetworkInfo).noquote() << QStringLiteral("Network state: %1, legacy scan: %2")
                                           .arg(formatAddressList(gathered.local),
                                                formatAddressList(gathered.legacyScan));
    // An unchanged list after the first refresh publishes nothing.
    publish(NetworkState{gathered.local, true});
}

} // namespace tavrimex
