#pragma once

#include "core/async/lifetime_token.h"
#include "core/async/shared_operation.h"
#include "network/presence/presence_ports.h"

#include <QCoroTask>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tavrimex {

class MdnsPresenceService;
class MulticastService;
class NearbyDevicesNotifier;
class PresenceChecker;

// Tunables of the controller.
struct DiscoveryControllerOptions {
    bool desktop = true;
    // How long the smart scan lets mDNS and multicast answers arrive before probing favourites.
    std::chrono::milliseconds answerGrace{750};
};

// The discovery entry points the UI and start-up call: the discovery restart after a
// network change (requests that arrive while one runs are served together by exactly one
// more restart), the quick scan, the smart scan with its sweeps, the multicast restart and
// the republishing after a change of what this computer tells its peers.
class DiscoveryController {
public:
    // legacyScanAddresses gives the network-state holder's sweepable addresses.
    DiscoveryController(PresenceEnvironment& environment, NearbyDevicesNotifier& registry,
                        PresenceChecker& checker, MulticastService& multicast, MdnsPresenceService& mdns,
                        std::function<QStringList()> legacyScanAddresses,
                        DiscoveryControllerOptions options = {});

    // The listener on the network state: every replaced state restarts discovery.
    QCoro::Task<> onNetworkStateChanged();
    // Completes when the series of restarts that serves this request has finished; fails
    // only when the last restart of the series failed.
    QCoro::Task<> requestDiscoveryRestart();
    bool isRestarting() const { return m_restarts.isRunning(); }

    // Never fails (errors go to the network log).
    QCoro::Task<> runQuickScan();
    QCoro::Task<> smartScan(bool light = false, bool force = false);
    QCoro::Task<> smartScanWithForce() { return smartScan(false, true); }

    // Rebinds (or closes) the multicast listener; true when it was (re)started.
    QCoro::Task<bool> restartMulticast();
    // After the Wake-on-LAN switch changed: fresh hellos, an announcement, a new advertisement.
    QCoro::Task<> republishOwnInfo();
    // Forgets every listed peer (after a rename or a new port).
    void resetNearbyDevices();
    QCoro::Task<> sendExitAnnouncement();

private:
    // An announcement in the background while this installation is discoverable.
    void requestAnnouncement(bool force, bool burst);
    QCoro::Task<> runDiscoveryRestarts();
    QCoro::Task<> restartDiscovery();
    QCoro::Task<> runSmartScan(bool light, bool force);

    PresenceEnvironment& m_env;
    NearbyDevicesNotifier& m_registry;
    PresenceChecker& m_checker;
    MulticastService& m_multicast;
    MdnsPresenceService& m_mdns;
    std::function<QStringList()> m_legacyScanAddresses;
    DiscoveryControllerOptions m_options;
    int m_requests = 0;
    SharedOperation<> m_restarts;
    // A scan waits seconds for answers; the app can end meanwhile.
    LifetimeToken m_lifetime;
};

} // namespace tavrimex
