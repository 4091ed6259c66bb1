/*
 * Coordinates the multicast listener, mDNS and the checker's scans when the network changes, when
 * this computer's own details change and when a scan is asked for. Restart requests share one
 * running series, driven by a counter, while the registry's scanningNow flag keeps a second smart
 * scan from starting. The restart and smart-scan coroutines hold a watch on m_lifetime, because
 * the controller can be destroyed while they wait, and a check that finds it gone ends them before
 * they touch a member.
 */
#include "network/presence/discovery_controller.h"

#include "core/async/detach.h"
#include "core/async/settle.h"
#include "core/logging.h"
#include "network/discovery/ipv4_address.h"
#include "network/discovery/probe_widths.h"
#include "network/presence/mdns_presence_service.h"
#include "network/presence/multicast_service.h"
#include "network/presence/nearby_devices_notifier.h"
#include "network/presence/presence_checker.h"

#include <QCoroTimer>

namespace tavrimex {

// The services are held by reference and not owned, so they must stay alive for as long as the
// controller uses them.
DiscoveryController::DiscoveryController(PresenceEnvironment& environment, NearbyDevicesNotifier& registry,
                                         PresenceChecker& checker, MulticastService& multicast,
                                         MdnsPresenceService& mdns,
                                         std::function<QStringList()> legacyScanAddresses,
                                         DiscoveryControllerOptions options)
    : m_env(environment), m_registry(registry), m_checker(checker), m_multicast(multicast), m_mdns(mdns),
      m_legacyScanAddresses(std::move(legacyScanAddresses)), m_options(options) {}

QCoro::Task<> DiscoveryController::onNetworkStateChanged() {
    co_await requestDiscoveryRestart();
}

QCoro::Task<> DiscoveryController::requestDiscoveryRestart() {
    // Counted before joining the shared run, so a series already under way notices it. If request
    // 1 is being served and two more arrive, the count is 3 against a seen value of 1, and one
    // further pass serves both.
    ++m_requests;
    // Named: the GCC 12 coroutine rules in the README.
    SharedOperation<>::Starter start = [this] { return runDiscoveryRestarts(); };
    co_await m_restarts.run(std::move(start));
}

QCoro::Task<> DiscoveryController::runDiscoveryRestarts() {
    const auto alive = m_lifetime.watch();
    while (true) {
        // Must be read before the restart begins; read afterwards, it would hide the requests that
        // came in during it.
        const int seen = m_requests;
        // Settling keeps an exception as a value, so a failed pass cannot end the loop while newer
        // requests still wait for theirs.
        const Settled<> restarted = co_await settle(restartDiscovery());
        // The controller went during the restart: settle the waiters, touch nothing else.
        if (!alive || seen == m_requests) {
            restarted.rethrow();
            co_return;
        }
        // Requests came in meanwhile: the next restart serves them (and a failure of this one
        // with them).
    }
}

QCoro::Task<> DiscoveryController::restartDiscovery() {
    const auto alive = m_lifetime.watch();
    co_await m_mdns.stopAdvertising();
    if (!alive) {
        co_return;
    }
    co_await m_mdns.stopBrowsing();
    if (!alive) {
        co_return;
    }
    // The embedded responder publishes its own address records; they follow the network.
    m_mdns.refreshAddresses();
    const bool multicastOn = co_await restartMulticast();
    if (!alive) {
        co_return;
    }
    if (!multicastOn) {
        // With multicast on, restartMulticast does its own quick scan when the server runs, so
        // scanning here as well would repeat it.
        co_await m_checker.quickScan(false);
        if (!alive) {
            co_return;
        }
    }
    // Read after the waits above, so the advertisement carries the port in use now. If a condition
    // fails, mDNS stays stopped, as both parts were ended at the start.
    const auto port = m_env.runningServerPort();
    if (port && m_registry.state().discoverable && m_env.discoverySettings().mdnsScan) {
        co_await m_mdns.advertise(*port);
        if (!alive) {
            co_return;
        }
        co_await m_mdns.browse();
    }
}

QCoro::Task<bool> DiscoveryController::restartMulticast() {
    const auto alive = m_lifetime.watch();
    m_multicast.clearInterfaceCache();
    if (m_registry.state().discoverable && m_env.discoverySettings().multicastScan) {
        co_await m_multicast.restartMulticastListener();
        if (!alive) {
            // The value does not matter here: restartDiscovery checks its own watch before it
            // looks at the result.
            co_return true;
        }
        if (m_env.runningServerPort()) {
            co_await m_checker.quickScan(false);
            if (!alive) {
                co_return true;
            }
            // Detached, so the restart neither waits for the announcement nor fails with it.
            detach(m_multicast.sendMulticastAnnouncement(false, true, false));
        }
        co_return true;
    }
    co_await m_multicast.stopMulticastListener();
    co_return false;
}

QCoro::Task<> DiscoveryController::republishOwnInfo() {
    const auto port = m_env.runningServerPort();
    if (!port) {
        co_return;
    }
    co_await m_checker.reverifyListedEndpoints();
    // Read after the re-verification, so a setting changed during that wait is respected.
    const DiscoverySettings settings = m_env.discoverySettings();
    if (settings.multicastScan) {
        co_await m_multicast.sendMulticastAnnouncement(false, true, true);
    }
    if (settings.mdnsScan) {
        // The old advertisement is withdrawn before a new one is published in its place.
        co_await m_mdns.stopAdvertising();
        co_await m_mdns.advertise(*port);
    }
}

void DiscoveryController::resetNearbyDevices() {
    m_registry.resetNearbyDevices();
}

QCoro::Task<> DiscoveryController::sendExitAnnouncement() {
    // Awaited, unlike requestAnnouncement, so the caller can hold back the exit until it is done;
    // it is also sent when not discoverable.
    co_await m_multicast.sendMulticastAnnouncement(true, false, false);
}

void DiscoveryController::requestAnnouncement(bool force, bool burst) {
    if (!m_registry.state().discoverable) {
        return;
    }
    detach(m_multicast.sendMulticastAnnouncement(false, force, burst));
}

QCoro::Task<> DiscoveryController::runQuickScan() {
    if (!m_env.runningServerPort() || m_registry.state().scanningNow) {
        co_return;
    }
    try {
        co_await m_checker.quickScan(false);
        if (m_env.discoverySettings().multicastScan) {
            requestAnnouncement(false, false);
        }
    } catch (const std::exception& e) {
        m_env.appendNetworkLog(QStringLiteral("[Scan] Quick scan failed: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> DiscoveryController::smartScan(bool light, bool force) {
    if (!m_env.runningServerPort() || m_registry.state().scanningNow) {
        co_return;
    }
    // Set before the first wait, so another call arriving during the scan returns at the check
    // above.
    m_registry.setScanningNow(true);
    const auto alive = m_lifetime.watch();
    // A failure is caught so that control still reaches the reset below; a flag left set would
    // block later scans.
    try {
        co_await runSmartScan(light, force);
    } catch (const std::exception& e) {
        if (!alive) {
            co_return;
        }
        m_env.appendNetworkLog(QStringLiteral("[Scan] Smart scan failed: ") + QString::fromUtf8(e.what()));
    }
    if (alive) {
        m_registry.setScanningNow(false);
    }
}

QCoro::Task<> DiscoveryController::runSmartScan(bool light, bool force) {
    // Each step below resumes after a wait; the controller may be gone by then (the app
    // ended mid-scan), and then the scan ends without touching it.
    const auto alive = m_lifetime.watch();
    // One copy serves the whole scan, so a setting changed midway takes effect with the next scan.
    const DiscoverySettings settings = m_env.discoverySettings();
    if (!light) {
        co_await m_checker.quickScan(force);
        if (!alive) {
            co_return;
        }
    }
    if (settings.mdnsScan) {
        co_await m_mdns.browse();
        if (!alive) {
            co_return;
        }
    }
    if (settings.multicastScan) {
        requestAnnouncement(light || force, true);
    }
    // Without mDNS or multicast no answers are expected, so the pause is skipped.
    if (settings.mdnsScan || settings.multicastScan) {
        co_await QCoro::sleepFor(m_options.answerGrace);
        if (!alive) {
            co_return;
        }
    }
    const FavoriteList favorites = m_env.favorites();
    co_await m_checker.verifyFavorites(favorites);
    if (!alive || !settings.fullNetScan) {
        co_return;
    }
    QSet<QString> favoriteIps;
    for (const auto& favorite : favorites) {
        favoriteIps.insert(favorite.ip);
    }
    bool swept = false;
    // The custom range is swept in a light scan too. A true result replaces the subnet sweeps
    // below; a false one lets a full scan go on to them.
    if (settings.scanIpRange) {
        swept = co_await m_checker.scanCustomRange(favoriteIps, settings.port, *settings.scanIpRange);
        if (!alive) {
            co_return;
        }
    }
    const QStringList subnets = onePerSubnet(m_legacyScanAddresses ? m_legacyScanAddresses() : QStringList{});
    if (swept || light || subnets.isEmpty()) {
        co_return;
    }
    if (m_options.desktop) {
        const int width = parallelSweepWidth(int(subnets.size()));
        std::vector<QCoro::Task<>> sweeps;
        for (const auto& address : subnets) {
            // A QCoro task starts running when it is created, so with three subnets all three
            // sweeps are under way before the first is awaited below, each at the width computed
            // for three.
            sweeps.push_back(m_checker.scanInterfaceSubnet(favoriteIps, address, settings.port, width));
        }
        for (auto& sweep : sweeps) {
            co_await sweep;
        }
    } else {
        for (const auto& address : subnets) {
            // Awaited inside the loop, so one subnet is finished before the next begins, and no
            // width is imposed on the checker.
            co_await m_checker.scanInterfaceSubnet(favoriteIps, address, settings.port, std::nullopt);
        }
    }
}

} // namespace tavrimex
