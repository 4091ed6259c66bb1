/*
 * Keeps the list of nearby peers, keyed by address, beside presence records and re-check marks
 * keyed by fingerprint. A verified contact goes through upsertDevice, which refreshes the
 * bookkeeping and then changes the list; a bare sighting in markSeen touches just the records.
 * Heartbeat outcomes end in upsertDevice when the peer answered, or in a miss count that can
 * remove it. List changes pass through setDevices, which publishes a copied and edited state, so
 * the bookkeeping has to be up to date before that call. Ages are measured with the injected
 * clock.
 */
#include "network/presence/nearby_devices_notifier.h"

#include "core/async/detach.h"
#include "core/logging.h"

#include <algorithm>

namespace tavrimex {

// An empty clock function falls back to the system one, so now() can call m_clock without a check.
NearbyDevicesNotifier::NearbyDevicesNotifier(PresenceEnvironment& environment, SteadyClock clock,
                                             QObject* parent)
    : ValueHolder<NearbyDevicesState>(NearbyDevicesState{}, parent), m_env(environment),
      m_clock(clock ? std::move(clock) : systemSteadyClock()) {}

std::vector<Device> NearbyDevicesNotifier::orderedDevices() const {
    std::vector<Device> devices;
    for (const auto& ip : m_order) {
        const auto it = state().devices.find(ip);
        if (it != state().devices.end()) {
            devices.push_back(it->second);
        }
    }
    return devices;
}

// Replaces the device map and brings m_order in line with it. Addresses that stay keep their
// place, new ones are appended in map order: with m_order A, C, B and a map of B, C, D the result
// is C, B, D. An address that was removed and returns later therefore starts again at the end.
void NearbyDevicesNotifier::setDevices(std::map<QString, Device> devices) {
    QStringList order;
    for (const auto& ip : m_order) {
        if (devices.count(ip)) {
            order << ip;
        }
    }
    for (const auto& [ip, device] : devices) {
        if (!order.contains(ip)) {
            order << ip;
        }
    }
    // The order is stored before publishing, because a listener that calls orderedDevices() during
    // the change needs order and state to match.
    m_order = order;
    // Starting from a copy of the current state keeps scanningNow and runningIps as they are.
    NearbyDevicesState next = state();
    next.devices = std::move(devices);
    publish(std::move(next));
}

void NearbyDevicesNotifier::setScanningNow(bool scanning) {
    NearbyDevicesState next = state();
    next.scanningNow = scanning;
    publish(std::move(next));
}

// Works as a per-interface guard: a true result has to be paired with endSweep for the same
// address, otherwise later sweeps of that interface keep being refused.
bool NearbyDevicesNotifier::beginSweep(const QString& interfaceAddress) {
    if (state().runningIps.count(interfaceAddress)) {
        return false;
    }
    NearbyDevicesState next = state();
    next.runningIps.insert(interfaceAddress);
    publish(std::move(next));
    return true;
}

void NearbyDevicesNotifier::endSweep(const QString& interfaceAddress) {
    NearbyDevicesState next = state();
    next.runningIps.erase(interfaceAddress);
    publish(std::move(next));
}

// Finds or creates the record, and may evict others first when the table is full. The returned
// reference survives inserts and erases of other map entries, but not the erasure of this record,
// so don't use it after removing the peer.
PresenceRecord& NearbyDevicesNotifier::recordOf(const QString& fingerprint) {
    if (!m_records.count(fingerprint)) {
        makeRoomForRecord();
    }
    return m_records[fingerprint];
}

// Frees at least one slot when it can: stale records go first, then the unlisted record with the
// oldest sign of life, until the size is below the cap. At 512 records it goes down to 511, and
// the caller's insert brings it back to 512.
void NearbyDevicesNotifier::makeRoomForRecord() {
    if (int(m_records.size()) < kMaxPresenceRecords) {
        return;
    }
    pruneStaleRecords(now());
    QSet<QString> listed;
    for (const auto& [ip, device] : state().devices) {
        listed.insert(device.fingerprint);
    }
    while (int(m_records.size()) >= kMaxPresenceRecords) {
        auto oldest = m_records.end();
        std::optional<PresenceTime> oldestTime;
        for (auto it = m_records.begin(); it != m_records.end(); ++it) {
            if (listed.contains(it->first)) {
                continue;
            }
            // Both values are optional, and an empty optional compares less than any time. A
            // record with neither a sighting nor a contact is thus evicted before the dated ones.
            const auto latest = std::max(latestSighting(it->second), it->second.lastContact);
            if (oldest == m_records.end() || latest < oldestTime) {
                oldest = it;
                oldestTime = latest;
            }
        }
        if (oldest == m_records.end()) {
            // The caller still inserts its record, so the table can exceed the cap in this case.
            return; // every record belongs to a listed peer
        }
        m_recheck.remove(oldest->first);
        m_records.erase(oldest);
    }
}

std::optional<PresenceRecord> NearbyDevicesNotifier::presenceRecord(const QString& fingerprint) const {
    const auto it = m_records.find(fingerprint);
    if (it == m_records.end()) {
        return std::nullopt;
    }
    return it->second;
}

// The set may hold fingerprints of peers that are not listed, since addRecheck accepts any, so a
// non-empty set alone doesn't mean that a listed peer is waiting.
bool NearbyDevicesNotifier::hasListedRecheck() const {
    if (m_recheck.isEmpty()) {
        return false;
    }
    for (const auto& [ip, device] : state().devices) {
        if (m_recheck.contains(device.fingerprint)) {
            return true;
        }
    }
    return false;
}

void NearbyDevicesNotifier::syncTrustedDevice(const Device& device) {
    // Not waited for: the favourites apply it on their own time.
    detach(m_env.updateFavorite(favoriteUpdateFrom(device)), [](const std::exception& e) {
        qCWarning(lcNearbyDevices) << "Favourite update failed:" << e.what();
    });
}

// Takes in a peer that was just reached. The bookkeeping is refreshed first, even if the listed
// entry turns out to be identical; after that the peer is matched by fingerprint, to tell an
// unchanged entry, a move to another address and an addition or edit in place apart.
void NearbyDevicesNotifier::upsertDevice(const Device& device) {
    const PresenceTime t = now();
    m_contactTimes[device.ip] = t;
    PresenceRecord& record = recordOf(device.fingerprint);
    const auto pending = expectedOfflineAction(record, t);
    record.lastContact = t;
    record.lastHeartbeat = t;
    record.failedHeartbeats = 0;
    if (!pending) {
        m_recheck.remove(device.fingerprint);
    } else {
        // An answer while an offline action is still pending may just mean that the peer has not
        // gone down yet, so it stays in the re-check set.
        m_recheck.insert(device.fingerprint);
    }

    std::optional<Device> existing;
    for (const auto& listed : orderedDevices()) {
        if (listed.fingerprint == device.fingerprint) {
            existing = listed;
            break;
        }
    }
    // Nothing visible changed, so there is no publish, favourite update or log line; regular
    // heartbeat answers end here.
    if (existing && *existing == device) {
        return;
    }
    // The peer moved: its old address must go, or it would be listed twice. One entry replaces
    // another, so the list doesn't grow and the bound needs no check.
    if (existing && existing->ip != device.ip) {
        m_contactTimes.erase(existing->ip);
        auto devices = state().devices;
        devices.erase(existing->ip);
        devices[device.ip] = device;
        setDevices(std::move(devices));
        syncTrustedDevice(device);
        log(QStringLiteral("[TCP] Updated %1, %2 => %3").arg(logSafe(device.alias), existing->ip, device.ip));
        return;
    }
    auto devices = state().devices;
    const bool newAddress = devices.count(device.ip) == 0;
    devices[device.ip] = device;
    // Only an additional address can push the list over its bound; overwriting an entry leaves the
    // count as it was.
    if (newAddress) {
        boundUnpaired(devices, device.ip, t);
    }
    setDevices(std::move(devices));
    syncTrustedDevice(device);
    log(QStringLiteral("[TCP] %1 %2, %3")
            .arg(existing ? QStringLiteral("Updated") : QStringLiteral("Discovered"), logSafe(device.alias),
                 device.ip));
}

// Edits the caller's copy of the map, so the additions and the drops reach listeners as a single
// change. Fingerprints are lowered on both sides to make the pairing test ignore case.
void NearbyDevicesNotifier::boundUnpaired(std::map<QString, Device>& devices, const QString& newcomerIp,
                                          PresenceTime t) {
    QSet<QString> paired;
    for (const FavoriteDevice& favorite : m_env.favorites()) {
        paired.insert(favorite.fingerprint.toLower());
    }
    std::vector<std::pair<std::optional<PresenceTime>, QString>> unpaired; // last contact, address
    bool newcomerCounts = false;
    for (const auto& [ip, listed] : devices) {
        if (paired.contains(listed.fingerprint.toLower())) {
            continue;
        }
        if (ip == newcomerIp) {
            newcomerCounts = true;
        } else {
            unpaired.emplace_back(lastContact(listed, t), ip);
        }
    }
    // With 256 other unpaired peers and an unpaired newcomer this is 256 + 1 - 256 = 1, so one is
    // dropped; a paired newcomer adds 0 and nobody goes. The excess can't be larger than the
    // vector, because the newcomer adds at most 1 while the bound takes off 256.
    const qsizetype excess = qsizetype(unpaired.size()) + (newcomerCounts ? 1 : 0) - kMaxUnpairedListed;
    if (excess <= 0) {
        return;
    }
    // Heard from longest ago first; a peer never heard from (no contact) before all others.
    std::partial_sort(unpaired.begin(), unpaired.begin() + excess, unpaired.end());
    for (qsizetype i = 0; i < excess; ++i) {
        const QString& ip = unpaired[std::size_t(i)].second;
        const QString fingerprint = devices.at(ip).fingerprint;
        qCDebug(lcNearbyDevices).noquote() << "Nearby list full: dropped" << ip << "for" << newcomerIp;
        m_contactTimes.erase(ip);
        m_recheck.remove(fingerprint);
        m_records.erase(fingerprint);
        devices.erase(ip);
    }
}

// Removes the peer listed at this address, provided that a given fingerprint matches it regardless
// of case; without a fingerprint that test is skipped. The heartbeat code uses it too, not just
// exit announcements. False means that nothing was removed.
bool NearbyDevicesNotifier::removeByExitAnnouncement(const QString& ip,
                                                     const std::optional<QString>& fingerprint) {
    const auto it = state().devices.find(ip);
    if (it == state().devices.end()) {
        return false;
    }
    // A copy is needed, as the iterator points into the state that setDevices replaces.
    const Device removed = it->second;
    if (fingerprint && fingerprint->compare(removed.fingerprint, Qt::CaseInsensitive) != 0) {
        log(QStringLiteral("[UDP] Ignored exit announcement from %1 with mismatched fingerprint").arg(ip));
        return false;
    }
    // The bookkeeping goes first: listeners of the new state read it.
    m_contactTimes.erase(ip);
    m_recheck.remove(removed.fingerprint);
    m_records.erase(removed.fingerprint);
    auto devices = state().devices;
    devices.erase(ip);
    setDevices(std::move(devices));
    return true;
}

// markSeen calls this for every sighting, and the spacing keeps a burst of announcements from
// walking the whole record table each time.
void NearbyDevicesNotifier::pruneThrottled(PresenceTime t) {
    if (!m_lastRecordPruning || t - *m_lastRecordPruning >= presence::kRecordPruneSpacing) {
        m_lastRecordPruning = t;
        pruneStaleRecords(t);
    }
}

void NearbyDevicesNotifier::pruneStaleRecords(PresenceTime t) {
    QSet<QString> listed;
    for (const auto& [ip, device] : state().devices) {
        listed.insert(device.fingerprint);
    }
    for (auto it = m_records.begin(); it != m_records.end();) {
        const auto latest = latestSighting(it->second);
        // Listed peers keep their record whatever its age. For the others just the sightings
        // count, not lastContact, and one exactly as old as the window still survives.
        if (!listed.contains(it->first) && (!latest || t - *latest > presence::kSightingWindow)) {
            it = m_records.erase(it);
        } else {
            ++it;
        }
    }
}

void NearbyDevicesNotifier::pruneStaleDevices() {
    const PresenceTime t = now();
    pruneStaleRecords(t);
    if (state().devices.empty()) {
        return;
    }
    // Stale peers are collected first and dropped in one go, so listeners get one change however
    // many leave, and none if nobody does.
    std::vector<Device> stale;
    for (const auto& device : orderedDevices()) {
        const auto contact = lastContact(device, t);
        if (!contact || t - *contact > presence::kSilenceLimit) {
            stale.push_back(device);
        }
    }
    if (stale.empty()) {
        return;
    }
    auto devices = state().devices;
    for (const auto& device : stale) {
        m_contactTimes.erase(device.ip);
        m_records.erase(device.fingerprint);
        m_recheck.remove(device.fingerprint);
        devices.erase(device.ip);
    }
    setDevices(std::move(devices));
}

// Notes a sighting without listing the peer or counting it as a contact. Unlike recordOf it
// doesn't evict records that are still fresh to make room.
void NearbyDevicesNotifier::markSeen(const QString& fingerprint, PresenceSource source) {
    if (fingerprint.isEmpty()) {
        return;
    }
    const PresenceTime t = now();
    // Has to run before the lookup: pruning may erase this very record, which would leave the
    // iterator dangling.
    pruneThrottled(t);
    auto it = m_records.find(fingerprint);
    if (it == m_records.end()) {
        if (int(m_records.size()) >= kMaxPresenceRecords) {
            pruneStaleRecords(t);
        }
        if (int(m_records.size()) >= kMaxPresenceRecords) {
            // A flood of announcements must not push out what is known of real peers.
            qCDebug(lcNearbyDevices) << "Presence records full; sighting dropped";
            return;
        }
        it = m_records.emplace(fingerprint, PresenceRecord{}).first;
    }
    (source == PresenceSource::mdns ? it->second.mdnsSeenAt : it->second.udpSeenAt) = t;
}

// Looks for the listed peer by fingerprint, then by address and port, which helps when the lost
// endpoint came without a usable fingerprint. The UDP sighting is kept.
std::optional<Device> NearbyDevicesNotifier::forgetEndpointSighting(const QString& fingerprint,
                                                                    const QString& ip, int port) {
    std::optional<Device> device = findDeviceByFingerprint(fingerprint);
    if (!device) {
        for (const auto& listed : orderedDevices()) {
            if (listed.ip == ip && listed.port == port) {
                device = listed;
                break;
            }
        }
    }
    // The listed spelling is preferred because the search above ignores case while the keys of
    // m_records don't.
    const QString target = device ? device->fingerprint : fingerprint;
    if (target.isEmpty()) {
        return std::nullopt;
    }
    const auto it = m_records.find(target);
    if (it != m_records.end()) {
        it->second.mdnsSeenAt.reset();
    }
    return device;
}

bool NearbyDevicesNotifier::markExpectedOffline(const Device& device, PowerAction action) {
    if (!takesPeerOffline(action)) {
        return false;
    }
    PresenceRecord& record = recordOf(device.fingerprint);
    record.expectedAction = action;
    record.expectedOfflineUntil = now() + presence::kExpectedOfflineWindow;
    // Without a heartbeat time needsHeartbeat reports the peer as due, so it is probed again
    // without waiting out the usual interval.
    record.lastHeartbeat.reset();
    m_recheck.insert(device.fingerprint);
    log(QStringLiteral("[POWER] Expecting %1, %2 to go offline after %3")
            .arg(logSafe(device.alias), device.ip, powerActionWireName(action)));
    return true;
}

std::optional<Device> NearbyDevicesNotifier::findDeviceByFingerprint(const QString& fingerprint) const {
    if (fingerprint.isEmpty()) {
        return std::nullopt;
    }
    for (const auto& device : orderedDevices()) {
        if (device.fingerprint.compare(fingerprint, Qt::CaseInsensitive) == 0) {
            return device;
        }
    }
    return std::nullopt;
}

std::optional<Device>
NearbyDevicesNotifier::matchCachedDevice(const std::optional<Device>& device,
                                         const std::optional<QString>& expectedFingerprint) {
    if (!device || !expectedFingerprint ||
        device->fingerprint.compare(*expectedFingerprint, Qt::CaseInsensitive) == 0) {
        return device;
    }
    log(QStringLiteral("[TCP] Ignored cached device fingerprint mismatch from %1: expected %2, got %3")
            .arg(device->ip, logSafe(*expectedFingerprint), logSafe(device->fingerprint)));
    return std::nullopt;
}

// Gives the later of the last contact and a recent sighting, or whichever exists. The time stored
// for the address wins over the one in the record; for a contact at 100 s and a recent sighting at
// 130 s the result is 130 s.
std::optional<PresenceTime> NearbyDevicesNotifier::lastContact(const Device& device, PresenceTime t) const {
    std::optional<PresenceTime> contact;
    const auto c = m_contactTimes.find(device.ip);
    const auto r = m_records.find(device.fingerprint);
    if (c != m_contactTimes.end()) {
        contact = c->second;
    } else if (r != m_records.end()) {
        contact = r->second.lastContact;
    }
    std::optional<PresenceTime> sighting;
    if (r != m_records.end() && seenRecently(r->second, t)) {
        sighting = latestSighting(r->second);
    }
    if (contact && sighting) {
        return std::max(*contact, *sighting);
    }
    return contact ? contact : sighting;
}

// A peer is due at once when it lacks a record, a heartbeat time or a contact within the silence
// limit. Otherwise the interval since its last heartbeat decides, and which interval applies
// depends on whether it was sighted recently.
bool NearbyDevicesNotifier::needsHeartbeat(const Device& device, PresenceTime t) const {
    const auto it = m_records.find(device.fingerprint);
    if (it == m_records.end()) {
        return true;
    }
    const auto contact = lastContact(device, t);
    if (!contact || t - *contact > presence::kSilenceLimit) {
        return true;
    }
    const PresenceRecord& record = it->second;
    if (!record.lastHeartbeat) {
        return true;
    }
    const auto interval =
        seenRecently(record, t) ? presence::kSeenHeartbeatInterval : presence::kUnseenHeartbeatInterval;
    return t - *record.lastHeartbeat >= interval;
}

void NearbyDevicesNotifier::noteHeartbeatStart(const QString& fingerprint, PresenceTime start) {
    recordOf(fingerprint).lastHeartbeat = start;
}

std::optional<PresenceTime> NearbyDevicesNotifier::lastHeartbeat(const QString& fingerprint) const {
    const auto it = m_records.find(fingerprint);
    return it == m_records.end() ? std::nullopt : it->second.lastHeartbeat;
}

// Any answer goes to upsertDevice, which also resets the miss count, so the misses counted here
// are consecutive.
void NearbyDevicesNotifier::recordHeartbeatResult(const Device& device, const std::optional<Device>& answer) {
    const PresenceTime t = now();
    PresenceRecord& record = recordOf(device.fingerprint);
    const auto pending = expectedOfflineAction(record, t);
    if (answer) {
        upsertDevice(*answer);
        return;
    }
    if (pending) {
        log(QStringLiteral("[TCP] Removed %1, %2 after expected %3 heartbeat miss")
                .arg(logSafe(device.alias), device.ip, powerActionWireName(*pending)));
        removeByExitAnnouncement(device.ip, device.fingerprint);
        return;
    }
    record.failedHeartbeats += 1;
    const int failed = record.failedHeartbeats;
    const int limit = seenRecently(record, t) ? presence::kMissesWhenSeen : presence::kMissesOtherwise;
    const auto contact = lastContact(device, t);
    // Silence beyond the limit, or no known contact, removes the peer even at its first miss.
    if (failed >= limit || !contact || t - *contact > presence::kSilenceLimit) {
        log(QStringLiteral("[TCP] Removed %1, %2 after %3 failed heartbeat checks")
                .arg(logSafe(device.alias), device.ip)
                .arg(failed));
        removeByExitAnnouncement(device.ip, std::nullopt);
    }
}

// The bookkeeping is emptied before the empty list is published; running sweeps and the scanning
// flag are left alone.
void NearbyDevicesNotifier::resetNearbyDevices() {
    m_contactTimes.clear();
    m_records.clear();
    m_recheck.clear();
    setDevices({});
}

} // namespace tavrimex
