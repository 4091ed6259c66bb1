#pragma once

#include <QCoroTask>

#include <functional>

namespace tavrimex {

struct StoredSecurityContext;

// What the start-up, the exit sequence and the system-event handler need of the
// networking side: the single-instance probe, the server, the network state, discovery,
// the exit announcement and keep-awake. Each is filled in by the app's assembly; one left
// empty is a step that does nothing (logged once at FINE). A step reports a failure by
// throwing; the caller logs it (or shows it, for the server start) and goes on.
struct PeerServices {
    // True when another instance of this installation (same identity) answered the show
    // request, sent with the given token, on the given port; never throws.
    std::function<QCoro::Task<bool>(int port, QString showToken, StoredSecurityContext identity)>
        probeRunningInstance;
    // RefreshNetworkStateAction of the network state.
    std::function<QCoro::Task<>()> refreshNetworkState;
    // startServerFromSettings; throws with the text the error toast shows.
    std::function<QCoro::Task<>()> startServerFromSettings;
    // The first scan: smartScan with light set.
    std::function<QCoro::Task<>()> smartScanLight;
    // The UDP exit announcement.
    std::function<QCoro::Task<>()> sendExitAnnouncement;
    // Ends an active keep-awake and records it as "app-exit".
    std::function<QCoro::Task<>()> stopKeepAwakeOnExit;
    std::function<QCoro::Task<>()> requestDiscoveryRestart;
    std::function<QCoro::Task<>()> runQuickScan;
};

} // namespace tavrimex
