// The favourite probes, the custom range and the subnet sweeps of the presence checker.
#include "network/presence/presence_checker.h"

#include "core/async/settle.h"
#include "core/logging.h"
#include "network/discovery/ipv4_address.h"
#include "network/discovery/scan_ip_range.h"
#include "network/presence/nearby_devices_notifier.h"

namespace tavrimex {

QCoro::Task<> PresenceChecker::consumeDevices(BoundedParallelRunner<std::optional<Device>> runner) {
    const auto alive = m_lifetime.watch();
    while (true) {
        auto result = co_await runner.next();
        if (!result || !alive) {
            co_return;
        }
        if (!discoverable()) {
            runner.cancel();
            co_return;
        }
        if (*result) {
            m_registry.upsertDevice(**result);
        }
    }
}

QCoro::Task<> PresenceChecker::verifyFavorites(FavoriteList favorites) {
    if (!discoverable()) {
        co_return;
    }
    std::vector<BoundedParallelRunner<std::optional<Device>>::Job> jobs;
    for (const auto& favorite : favorites) {
        // Of several favourites that share an address only those with the first one's
        // fingerprint are probed; the address is already known when a peer is listed there.
        const auto first = std::find_if(favorites.begin(), favorites.end(),
                                        [&](const FavoriteDevice& f) { return f.ip == favorite.ip; });
        if (first->fingerprint != favorite.fingerprint || m_registry.state().devices.count(favorite.ip)) {
            continue;
        }
        const QString ip = favorite.ip;
        const int port = favorite.port;
        const QString fingerprint = favorite.fingerprint;
        jobs.push_back([this, ip, port, fingerprint] { return requestDeviceInfo(ip, port, fingerprint); });
    }
    if (jobs.empty()) {
        co_return;
    }
    BoundedParallelRunner<std::optional<Device>> runner(scanWidth(), std::move(jobs));
    co_await consumeDevices(std::move(runner));
}

QCoro::Task<bool> PresenceChecker::scanCustomRange(QSet<QString> favoriteIps, int port, QString rangeText) {
    if (!discoverable()) {
        co_return false;
    }
    // parseScanIpRange refuses out-of-range octets and ranges larger than a /16.
    const auto range = parseScanIpRange(rangeText);
    if (!range) {
        qCInfo(lcNearbyDevices).noquote() << "Ignoring invalid scan range" << logSafe(rangeText);
        co_return false;
    }
    std::vector<BoundedParallelRunner<std::optional<Device>>::Job> jobs;
    for (const auto& address : scanRangeAddresses(*range)) {
        if (!isScannableHost(address) || favoriteIps.contains(address) ||
            m_registry.state().devices.count(address)) {
            continue;
        }
        jobs.push_back([this, address, port] { return requestDeviceInfo(address, port, std::nullopt); });
    }
    if (jobs.empty()) {
        co_return false;
    }
    BoundedParallelRunner<std::optional<Device>> runner(scanWidth(), std::move(jobs));
    co_await consumeDevices(std::move(runner));
    co_return true;
}

QCoro::Task<std::optional<Device>> PresenceChecker::sweepProbe(QString host, int port) {
    // The host may have been listed by another path since the sweep was planned.
    if (m_registry.state().devices.count(host)) {
        co_return std::nullopt;
    }
    co_return co_await requestDeviceInfo(host, port, std::nullopt);
}

QCoro::Task<> PresenceChecker::scanInterfaceSubnet(QSet<QString> favoriteIps, QString interfaceAddress,
                                                   int port, std::optional<int> width) {
    // One sweep per interface: a second request while it runs has nothing to add.
    if (!discoverable() || !m_registry.beginSweep(interfaceAddress)) {
        co_return;
    }
    const auto alive = m_lifetime.watch();
    const Settled<> swept = co_await settle(sweepSubnet(favoriteIps, interfaceAddress, port, width));
    // However the sweep ended, also by an error, the address must leave runningIps, or the
    // interface could never be swept again.
    if (alive) {
        m_registry.endSweep(interfaceAddress);
    }
    swept.rethrow();
}

QCoro::Task<> PresenceChecker::sweepSubnet(QSet<QString> favoriteIps, QString interfaceAddress, int port,
                                           std::optional<int> width) {
    QSet<QString> excluded = favoriteIps;
    for (const auto& [ip, device] : m_registry.state().devices) {
        excluded.insert(ip);
    }
    const QStringList hosts = subnetSweepHosts(interfaceAddress, excluded);
    const auto earlier = m_scanRunners.find(interfaceAddress);
    if (earlier != m_scanRunners.end()) {
        earlier->second.cancel();
    }
    std::vector<BoundedParallelRunner<std::optional<Device>>::Job> jobs;
    for (const auto& host : hosts) {
        jobs.push_back([this, host, port] { return sweepProbe(host, port); });
    }
    BoundedParallelRunner<std::optional<Device>> runner(width.value_or(scanWidth()), std::move(jobs));
    m_scanRunners.insert_or_assign(interfaceAddress, runner);
    co_await consumeDevices(std::move(runner));
}

} // namespace tavrimex
