#pragma once

#include "core/async/steady_clock.h"
#include "core/records/device.h"
#include "core/state_holder.h"
#include "network/presence/presence_ports.h"
#include "network/presence/presence_record.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace tavrimex {

// The one list of peers this installation currently sees (NearbyDevicesState) and the
// bookkeeping that decides how long a peer stays listed: presence records, contact times,
// expected-offline marks and the set of peers to re-check. It holds no timers and sends
// nothing; the PresenceChecker probes and feeds the answers back. Every change of the
// list replaces the whole state and emits changed(), so an object that lives shorter than
// the registry follows it with a plain connection and leaves by disconnecting.
class NearbyDevicesNotifier : public ValueHolder<NearbyDevicesState> {
public:
    // Presence records are kept per fingerprint, also for peers that are only sighted;
    // announcements can name any fingerprint, so their number is capped. A full table
    // drops sightings of new fingerprints and makes room for a verified peer by
    // forgetting the oldest record of a peer that is not listed.
    static constexpr int kMaxPresenceRecords = 512;
    // Peers listed beside the paired devices (which are always listed and not counted). A
    // home or office network holds a few dozen installations; announcements from thousands of
    // addresses (a flood, or one host with many address aliases) would otherwise grow the list
    // without end, and every change copies it. It is also about what the heartbeat keeps up
    // with: 8 probes a 15 s cycle reach 320 peers within the 600 s silence limit. Past it, a
    // newly listed peer takes the place of the unpaired peer heard from longest ago.
    static constexpr int kMaxUnpairedListed = 256;

    explicit NearbyDevicesNotifier(PresenceEnvironment& environment, SteadyClock clock = systemSteadyClock(),
                                   QObject* parent = nullptr);

    // The listed devices in the order their addresses were first listed.
    std::vector<Device> orderedDevices() const;

    void upsertDevice(const Device& device);
    bool removeByExitAnnouncement(const QString& ip, const std::optional<QString>& fingerprint);
    void markSeen(const QString& fingerprint, PresenceSource source);
    void markSeenByMdns(const QString& fingerprint) { markSeen(fingerprint, PresenceSource::mdns); }
    // Marks the peer as going away after the command; false when the action does not take
    // it off the network.
    bool markExpectedOffline(const Device& device, PowerAction action);
    // Forgets the mDNS sighting of the peer behind a lost endpoint; the listed device it
    // belonged to, if any.
    std::optional<Device> forgetEndpointSighting(const QString& fingerprint, const QString& ip, int port);
    std::optional<Device> findDeviceByFingerprint(const QString& fingerprint) const;
    // The device unless it has another fingerprint than the expected one (logged).
    std::optional<Device> matchCachedDevice(const std::optional<Device>& device,
                                            const std::optional<QString>& expectedFingerprint);
    std::optional<PresenceTime> lastContact(const Device& device, PresenceTime now) const;
    // The record of a fingerprint, none when it has none (for inspection).
    std::optional<PresenceRecord> presenceRecord(const QString& fingerprint) const;
    int presenceRecordCount() const { return int(m_records.size()); }
    void pruneStaleRecords(PresenceTime now);
    // Drops listed peers silent for longer than the silence limit, without a log line.
    void pruneStaleDevices();
    // Forgets every listed peer (a rename or a new port makes every peer's data stale).
    void resetNearbyDevices();
    void setScanningNow(bool scanning);
    // Marks an interface as being swept (runningIps); false when it already is.
    bool beginSweep(const QString& interfaceAddress);
    void endSweep(const QString& interfaceAddress);

    // The peers to re-check soon (expected offline or lost by mDNS).
    bool isInRecheckSet(const QString& fingerprint) const { return m_recheck.contains(fingerprint); }
    bool hasListedRecheck() const;
    bool isRecheckSetEmpty() const { return m_recheck.isEmpty(); }
    void addRecheck(const QString& fingerprint) { m_recheck.insert(fingerprint); }

    // Heartbeat bookkeeping of the checker.
    bool needsHeartbeat(const Device& device, PresenceTime now) const;
    void noteHeartbeatStart(const QString& fingerprint, PresenceTime start);
    // When the peer's last heartbeat started; none when it has none (or no record).
    std::optional<PresenceTime> lastHeartbeat(const QString& fingerprint) const;
    // A heartbeat's outcome: an answer lists the peer afresh; no answer removes a peer
    // expected offline at once, and others after their limit of misses.
    void recordHeartbeatResult(const Device& probed, const std::optional<Device>& answer);

    PresenceTime now() const { return m_clock(); }

private:
    PresenceRecord& recordOf(const QString& fingerprint);
    void makeRoomForRecord();
    void syncTrustedDevice(const Device& device);
    void pruneThrottled(PresenceTime now);
    void setDevices(std::map<QString, Device> devices);
    // Drops from `devices` the unpaired peers heard from longest ago while more than the
    // bound are listed, never `newcomerIp`'s peer; their bookkeeping goes with them.
    void boundUnpaired(std::map<QString, Device>& devices, const QString& newcomerIp, PresenceTime now);
    void log(const QString& line) { m_env.appendNetworkLog(line); }

    PresenceEnvironment& m_env;
    SteadyClock m_clock;
    QStringList m_order; // listed addresses in first-listed order
    std::map<QString, PresenceTime> m_contactTimes;
    std::map<QString, PresenceRecord> m_records;
    QSet<QString> m_recheck;
    std::optional<PresenceTime> m_lastRecordPruning;
};

} // namespace tavrimex
