/*
 * Fills a PeerServices table with functions that look up the network side at the moment they are
 * called. Each entry hands a copy of the lookup function to a small coroutine, which resolves the
 * pointer once and then awaits the matching service. The steps differ in how they treat an absent
 * network side: those using running() throw, while the two exit steps finish at once. The services
 * must stay alive until a started step has finished, since its pointer is not checked again.
 */
#include "network_peer_services.h"

#include "core/identity/stored_security_context.h"
#include "network/presence/network_state_notifier.h"
#include "network/services/network_services.h"
#include "runtime/single_instance_probe.h"

#include <stdexcept>

namespace tavrimex {

namespace {

using NetworkSource = std::function<NetworkServices*()>;

// Treats an empty function like one that returns null. Its callers are coroutines, so the
// exception is stored in their task and surfaces where the task is awaited, not where the step is
// called.
NetworkServices& running(const NetworkSource& network) {
    NetworkServices* services = network ? network() : nullptr;
    if (!services) {
        throw std::runtime_error("the network side is not running");
    }
    return *services;
}

// The source is taken by value here and in the steps below, so the coroutine frame holds its own
// copy even if the PeerServices table goes away.
QCoro::Task<> startServer(NetworkSource network) {
    co_await running(network).startServer();
}

QCoro::Task<> refreshNetworkState(NetworkSource network) {
    co_await running(network).networkState().refreshNetworkState();
}

QCoro::Task<> smartScanLight(NetworkSource network) {
    co_await running(network).discovery().smartScan(true);
}

QCoro::Task<> requestDiscoveryRestart(NetworkSource network) {
    co_await running(network).discovery().requestDiscoveryRestart();
}

QCoro::Task<> runQuickScan(NetworkSource network) {
    co_await running(network).discovery().runQuickScan();
}

// Exit may come before the network side was built or after it has gone, so absence counts as
// success here and cannot hold up the shutdown.
QCoro::Task<> sendExitAnnouncement(NetworkSource network) {
    if (NetworkServices* services = network ? network() : nullptr) {
        co_await services->discovery().sendExitAnnouncement();
    }
}

QCoro::Task<> stopKeepAwakeOnExit(NetworkSource network) {
    if (NetworkServices* services = network ? network() : nullptr) {
        co_await services->stopKeepAwakeOnExit();
    }
}

} // namespace

PeerServices networkPeerServices(std::function<NetworkServices*()> network) {
    PeerServices peers;
    // This entry captures no network source: it gets port, token and identity as arguments, so it
    // works before the network side exists.
    peers.probeRunningInstance = [](int port, QString showToken,
                                    StoredSecurityContext identity) -> QCoro::Task<bool> {
        co_return co_await probeRunningInstance(ownInstanceProbe(port, showToken, identity));
    };
    peers.startServerFromSettings = [network] { return startServer(network); };
    peers.refreshNetworkState = [network] { return refreshNetworkState(network); };
    peers.smartScanLight = [network] { return smartScanLight(network); };
    peers.sendExitAnnouncement = [network] { return sendExitAnnouncement(network); };
    peers.stopKeepAwakeOnExit = [network] { return stopKeepAwakeOnExit(network); };
    peers.requestDiscoveryRestart = [network] { return requestDiscoveryRestart(network); };
    peers.runQuickScan = [network] { return runQuickScan(network); };
    return peers;
}

} // namespace tavrimex
