#pragma once

#include "core/async/bounded_parallel_runner.h"
#include "core/async/shared_result.h"
#include "core/records/device.h"
#include "network/discovery/steady_clock.h"
#include "network/presence/presence_ports.h"
#include "network/presence/presence_record.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tavrimex {

class MulticastService;

// Tunables of the registry; tests shorten the timers and inject the clock.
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

// The one list of peers this installation currently sees (NearbyDevicesState), with the
// bookkeeping that decides how long a peer stays listed: presence records, expected-offline
// marks, heartbeat cycles, the quick re-check of peers that may have left, endpoint
// verification by hello, the quick scan and the address sweeps. Everything runs on the
// event loop; every change replaces the whole state and tells the listeners.
class NearbyDevicesNotifier {
public:
    NearbyDevicesNotifier(PresenceEnvironment& environment, PeerProber& prober,
                          NearbyDevicesOptions options = {});
    ~NearbyDevicesNotifier();
    NearbyDevicesNotifier(const NearbyDevicesNotifier&) = delete;
    NearbyDevicesNotifier& operator=(const NearbyDevicesNotifier&) = delete;

    // The multicast service that sends announcements (set by the assembly point).
    void setMulticastService(MulticastService* service) { m_multicast = service; }

    const NearbyDevicesState& state() const { return m_state; }
    void addListener(std::function<void()> listener);
    // The listed devices in the order their addresses were first listed.
    std::vector<Device> orderedDevices() const;

    // --- registry ---
    void upsertDevice(const Device& device);
    bool removeByExitAnnouncement(const QString& ip, const std::optional<QString>& fingerprint);
    void markSeen(const QString& fingerprint, PresenceSource source);
    void markSeenByMdns(const QString& fingerprint) { markSeen(fingerprint, PresenceSource::mdns); }
    void markEndpointLost(const QString& fingerprint, const QString& ip, int port);
    void expectOffline(const Device& device, PowerAction action);
    std::optional<Device> findDeviceByFingerprint(const QString& fingerprint) const;
    std::optional<Device> matchCachedDevice(const std::optional<Device>& device,
                                            const std::optional<QString>& expectedFingerprint);
    std::optional<PresenceTime> lastContact(const Device& device, PresenceTime now) const;
    // The record of a fingerprint, none when it has none (for inspection).
    std::optional<PresenceRecord> presenceRecord(const QString& fingerprint) const;
    bool isInRecheckSet(const QString& fingerprint) const { return m_recheck.contains(fingerprint); }
    bool isRecheckTimerArmed() const { return m_recheckTimer.isActive(); }
    void pruneStaleRecords(PresenceTime now);
    // Forgets every listed peer (a rename or a new port makes every peer's data stale).
    void resetNearbyDevices();
    void setScanningNow(bool scanning);

    // --- heartbeats ---
    void requestHeartbeatRound();
    void armRecheckTimer();
    QCoro::Task<> runHeartbeatRound();
    bool needsHeartbeat(const Device& device, PresenceTime now);
    void pruneStaleDevices();
    void onHeartbeatResult(const HeartbeatResult& result);
    bool isHeartbeatRunning() const { return m_heartbeat.has_value(); }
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
    QCoro::Task<> quickScan(bool force = false);
    bool isQuickScanRunning() const { return m_quickScan.has_value(); }
    QCoro::Task<> reverifyListedEndpoints();

    // --- announcements (through the multicast service) ---
    void requestAnnouncement(bool force = false, bool burst = true);
    QCoro::Task<> sendExitAnnouncement();

    // --- scans ---
    QCoro::Task<> verifyFavorites(FavoriteList favorites);
    QCoro::Task<bool> scanCustomRange(QSet<QString> favoriteIps, int port, QString rangeText);
    QCoro::Task<> scanInterfaceSubnet(QSet<QString> favoriteIps, QString interfaceAddress, int port,
                                      std::optional<int> width);

    int heartbeatWidth() const;
    int scanWidth() const;

private:
    PresenceTime now() const { return m_options.clock(); }
    PresenceRecord& recordOf(const QString& fingerprint);
    void forgetRecheck(const QString& fingerprint);
    void addRecheck(const QString& fingerprint);
    void syncTrustedDevice(const Device& device);
    void pruneThrottled(PresenceTime now);
    void setDevices(std::map<QString, Device> devices);
    void setState(NearbyDevicesState state);
    void log(const QString& line);
    bool serverRunning() const { return m_env.runningServerPort().has_value(); }

    QCoro::Task<> driveHeartbeat(SharedResult<> done, quint64 id);
    BoundedParallelRunner<HeartbeatResult> probeDevices(const std::vector<Device>& devices);
    QCoro::Task<HeartbeatResult> heartbeatProbe(Device device, PresenceTime start);
    QCoro::Task<std::optional<Device>> verifyEndpointByHello(QString ip, int port,
                                                             std::optional<QString> expectedFingerprint);
    QCoro::Task<> recheckListedDevices();
    QCoro::Task<HeartbeatResult> listedProbe(Device device);
    QCoro::Task<> consumeDevices(BoundedParallelRunner<std::optional<Device>> runner);
    QCoro::Task<std::optional<Device>> sweepProbe(QString host, int port);

    PresenceEnvironment& m_env;
    PeerProber& m_prober;
    NearbyDevicesOptions m_options;
    MulticastService* m_multicast = nullptr;
    NearbyDevicesState m_state;
    QStringList m_order; // listed addresses in first-listed order
    std::vector<std::function<void()>> m_listeners;

    std::map<QString, PresenceTime> m_contactTimes;
    std::map<QString, PresenceRecord> m_records;
    QSet<QString> m_recheck;
    std::optional<PresenceTime> m_lastRecordPruning;
    QTimer m_refreshTimer;
    QTimer m_recheckTimer;

    std::optional<SharedResult<>> m_heartbeat;
    quint64 m_heartbeatId = 0;
    std::optional<SharedResult<>> m_quickScan;
    quint64 m_quickScanId = 0;
    std::optional<PresenceTime> m_lastQuickScanEnd;

    std::map<QString, std::pair<quint64, SharedResult<std::optional<Device>>>> m_verifications;
    quint64 m_verificationId = 0;
    std::map<QString, PresenceTime> m_verificationTimes;
    std::map<QString, BoundedParallelRunner<std::optional<Device>>> m_scanRunners;

    // Detached tasks check it after each wait: the registry may be gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace tavrimex
