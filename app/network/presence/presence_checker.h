#pragma once

#include "core/async/bounded_parallel_runner.h"
#include "core/async/lifetime_token.h"
#include "core/async/shared_operation.h"
#include "core/async/steady_clock.h"
#include "core/records/device.h"
#include "network/presence/presence_ports.h"
#include "network/presence/presence_record.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <chrono>
#include <map>
#include <optional>
#include <vector>

namespace tavrimex {

class NearbyDevicesNotifier;

// Tunables of the presence checks; tests shorten the timers and inject the clock.
struct NearbyDevicesOptions {
    SteadyClock clock = systemSteadyClock();
    bool desktop = true;
    std::chrono::milliseconds refreshPeriod{15000};
    std::chrono::milliseconds recheckDelay{2000};
    // Unforced quick scans are at least this far apart.
    std::chrono::milliseconds quickScanSpacing{20000};
    // An unforced verification within this time of the last hello reuses the listed device.
    std::chrono::milliseconds verificationReuse{5000};
    bool startRefreshTimer = true;
};

// One heartbeat probe's outcome.
struct HeartbeatResult {
    Device device;
    QString ip;
    std::optional<Device> answer;
};

// Everything that asks peers whether they are there and feeds the answers to the registry:
// heartbeat cycles on the refresh timer, the quick re-check of peers that may have left,
// endpoint verification by hello, the quick scan, the favourite probes and the address
// sweeps. Each kind runs once at a time through a SharedOperation; a later caller joins
// the running one. Everything runs on the event loop.
class PresenceChecker {
public:
    // Unforced verifications (announcements, mDNS) running at once. Each is one TLS
    // connection; datagrams naming new ports must not open them without limit. One
    // beyond it is dropped: its peer announces again.
    static constexpr int kMaxVerificationsInFlight = 16;

    PresenceChecker(NearbyDevicesNotifier& registry, PresenceEnvironment& environment, PeerProber& prober,
                    NearbyDevicesOptions options = {});
    ~PresenceChecker();
    PresenceChecker(const PresenceChecker&) = delete;
    PresenceChecker& operator=(const PresenceChecker&) = delete;

    NearbyDevicesNotifier& registry() const { return m_registry; }

    // --- what the rest of the app reports ---
    void expectOffline(const Device& device, PowerAction action);
    void markEndpointLost(const QString& fingerprint, const QString& ip, int port);

    // --- heartbeats ---
    void requestHeartbeatRound();
    void armRecheckTimer();
    QCoro::Task<> runHeartbeatRound();
    bool isHeartbeatRunning() const { return m_heartbeat.isRunning(); }
    bool isRecheckTimerArmed() const { return m_recheckTimer.isActive(); }
    // Completes when the running heartbeat cycle (if any) has ended.
    QCoro::Task<> waitForHeartbeat();
    QCoro::Task<std::optional<Device>> checkEndpoint(QString ip, int port,
                                                     std::optional<QString> expectedFingerprint);
    QCoro::Task<std::optional<Device>> requestDeviceInfo(QString ip, int port,
                                                         std::optional<QString> expectedFingerprint);
    QCoro::Task<bool> recheckDevice(Device device);

    // --- endpoint verification and quick scan ---
    QCoro::Task<std::optional<Device>>
    verifyEndpoint(QString ip, int port, std::optional<QString> expectedFingerprint, bool force = false);
    int verificationsInFlight() const { return int(m_verifications.size()); }
    QCoro::Task<> quickScan(bool force = false);
    bool isQuickScanRunning() const { return m_quickScan.isRunning(); }
    QCoro::Task<> reverifyListedEndpoints();

    // --- scans ---
    QCoro::Task<> verifyFavorites(FavoriteList favorites);
    QCoro::Task<bool> scanCustomRange(QSet<QString> favoriteIps, int port, QString rangeText);
    QCoro::Task<> scanInterfaceSubnet(QSet<QString> favoriteIps, QString interfaceAddress, int port,
                                      std::optional<int> width);

    int heartbeatWidth() const;
    int scanWidth() const;

private:
    PresenceTime now() const { return m_options.clock(); }
    bool discoverable() const;
    bool serverRunning() const { return m_env.runningServerPort().has_value(); }
    void followRecheckSet();

    QCoro::Task<> heartbeatCycle();
    BoundedParallelRunner<HeartbeatResult> probeDevices(const std::vector<Device>& devices);
    QCoro::Task<HeartbeatResult> heartbeatProbe(Device device, PresenceTime start);
    QCoro::Task<std::optional<Device>> verifyEndpointByHello(QString ip, int port,
                                                             std::optional<QString> expectedFingerprint);
    QCoro::Task<> quickScanRun();
    QCoro::Task<> recheckListedDevices();
    QCoro::Task<HeartbeatResult> listedProbe(Device device);
    QCoro::Task<> consumeDevices(BoundedParallelRunner<std::optional<Device>> runner);
    // The sweep itself, between scanInterfaceSubnet's begin and end of the interface's sweep.
    QCoro::Task<> sweepSubnet(QSet<QString> favoriteIps, QString interfaceAddress, int port,
                              std::optional<int> width);
    QCoro::Task<std::optional<Device>> sweepProbe(QString host, int port);

    NearbyDevicesNotifier& m_registry;
    PresenceEnvironment& m_env;
    PeerProber& m_prober;
    NearbyDevicesOptions m_options;
    QMetaObject::Connection m_registryWatch;
    QTimer m_refreshTimer;
    QTimer m_recheckTimer;

    SharedOperation<> m_heartbeat;
    SharedOperation<> m_quickScan;
    std::optional<PresenceTime> m_lastQuickScanEnd;
    // One hello per endpoint at a time; an entry lives while its hello runs.
    std::map<QString, SharedOperation<std::optional<Device>>> m_verifications;
    std::map<QString, PresenceTime> m_verificationTimes;
    std::map<QString, BoundedParallelRunner<std::optional<Device>>> m_scanRunners;

    LifetimeToken m_lifetime;
};

} // namespace tavrimex
