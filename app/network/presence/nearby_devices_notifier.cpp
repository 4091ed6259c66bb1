#include "network/presence/nearby_devices_notifier.h"

#include "core/logging.h"
#include "network/presence/multicast_service.h"

#include <algorithm>

namespace tavrimex {

NearbyDevicesNotifier::NearbyDevicesNotifier(PresenceEnvironment& environment, PeerProber& prober,
                                             NearbyDevicesOptions options)
    : m_env(environment), m_prober(prober), m_options(std::move(options)) {
    m_recheckTimer.setSingleShot(true);
    QObject::connect(&m_recheckTimer, &QTimer::timeout, &m_recheckTimer, [this] { requestHeartbeatRound(); });
    QObject::connect(&m_refreshTimer, &QTimer::timeout, &m_refreshTimer, [this] { requestHeartbeatRound(); });
    if (m_options.startRefreshTimer) {
        m_refreshTimer.start(m_options.refreshPeriod);
    }
}

NearbyDevicesNotifier::~NearbyDevicesNotifier() {
    m_refreshTimer.stop();
    m_recheckTimer.stop();
    for (auto& [ip, runner] : m_scanRunners) {
        runner.cancel();
    }
    m_scanRunners.clear();
}

void NearbyDevicesNotifier::addListener(std::function<void()> listener) {
    m_listeners.push_back(std::move(listener));
}

std::vector<Device> NearbyDevicesNotifier::orderedDevices() const {
    std::vector<Device> devices;
    for (const auto& ip : m_order) {
        const auto it = m_state.devices.find(ip);
        if (it != m_state.devices.end()) {
            devices.push_back(it->second);
        }
    }
    return devices;
}

void NearbyDevicesNotifier::setState(NearbyDevicesState state) {
    if (state == m_state) {
        return;
    }
    m_state = std::move(state);
    const auto listeners = m_listeners;
    for (const auto& listener : listeners) {
        listener();
    }
}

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
    m_order = order;
    NearbyDevicesState next = m_state;
    next.devices = std::move(devices);
    setState(std::move(next));
}

void NearbyDevicesNotifier::setScanningNow(bool scanning) {
    NearbyDevicesState next = m_state;
    next.scanningNow = scanning;
    setState(std::move(next));
}

void NearbyDevicesNotifier::log(const QString& line) {
    m_env.appendNetworkLog(line);
}

PresenceRecord& NearbyDevicesNotifier::recordOf(const QString& fingerprint) {
    return m_records[fingerprint];
}

std::optional<PresenceRecord> NearbyDevicesNotifier::presenceRecord(const QString& fingerprint) const {
    const auto it = m_records.find(fingerprint);
    if (it == m_records.end()) {
        return std::nullopt;
    }
    return it->second;
}

void NearbyDevicesNotifier::forgetRecheck(const QString& fingerprint) {
    m_recheck.remove(fingerprint);
    if (m_recheck.isEmpty()) {
        m_recheckTimer.stop();
    }
}

void NearbyDevicesNotifier::addRecheck(const QString& fingerprint) {
    m_recheck.insert(fingerprint);
}

void NearbyDevicesNotifier::syncTrustedDevice(const Device& device) {
    auto task = m_env.updateFavorite(favoriteUpdateFrom(device));
    // Not waited for: the favourites apply it on their own time.
    [](QCoro::Task<> t) -> QCoro::Task<> {
        try {
            co_await t;
        } catch (const std::exception& e) {
            qCWarning(lcNearbyDevices) << "Favourite update failed:" << e.what();
        }
    }(std::move(task));
}

void NearbyDevicesNotifier::upsertDevice(const Device& device) {
    const PresenceTime t = now();
    m_contactTimes[device.ip] = t;
    PresenceRecord& record = recordOf(device.fingerprint);
    const auto pending = expectedOfflineAction(record, t);
    record.lastContact = t;
    record.lastHeartbeat = t;
    record.failedHeartbeats = 0;
    if (!pending) {
        forgetRecheck(device.fingerprint);
    } else {
        addRecheck(device.fingerprint);
        armRecheckTimer();
    }

    std::optional<Device> existing;
    for (const auto& listed : orderedDevices()) {
        if (listed.fingerprint == device.fingerprint) {
            existing = listed;
            break;
        }
    }
    if (existing && *existing == device) {
        return;
    }
    if (existing && existing->ip != device.ip) {
        m_contactTimes.erase(existing->ip);
        auto devices = m_state.devices;
        devices.erase(existing->ip);
        devices[device.ip] = device;
        setDevices(std::move(devices));
        syncTrustedDevice(device);
        log(QStringLiteral("[TCP] Updated %1, %2 => %3").arg(logSafe(device.alias), existing->ip, device.ip));
        return;
    }
    auto devices = m_state.devices;
    devices[device.ip] = device;
    setDevices(std::move(devices));
    syncTrustedDevice(device);
    log(QStringLiteral("[TCP] %1 %2, %3")
            .arg(existing ? QStringLiteral("Updated") : QStringLiteral("Discovered"), logSafe(device.alias),
                 device.ip));
}

bool NearbyDevicesNotifier::removeByExitAnnouncement(const QString& ip,
                                                     const std::optional<QString>& fingerprint) {
    const auto it = m_state.devices.find(ip);
    if (it == m_state.devices.end()) {
        return false;
    }
    const Device removed = it->second;
    if (fingerprint && fingerprint->compare(removed.fingerprint, Qt::CaseInsensitive) != 0) {
        log(QStringLiteral("[UDP] Ignored exit announcement from %1 with mismatched fingerprint").arg(ip));
        return false;
    }
    m_contactTimes.erase(ip);
    auto devices = m_state.devices;
    devices.erase(ip);
    setDevices(std::move(devices));
    forgetRecheck(removed.fingerprint);
    m_records.erase(removed.fingerprint);
    return true;
}

void NearbyDevicesNotifier::pruneThrottled(PresenceTime t) {
    if (!m_lastRecordPruning || t - *m_lastRecordPruning >= presence::kRecordPruneSpacing) {
        m_lastRecordPruning = t;
        pruneStaleRecords(t);
    }
}

void NearbyDevicesNotifier::pruneStaleRecords(PresenceTime t) {
    QSet<QString> listed;
    for (const auto& [ip, device] : m_state.devices) {
        listed.insert(device.fingerprint);
    }
    for (auto it = m_records.begin(); it != m_records.end();) {
        const auto latest = latestSighting(it->second);
        if (!listed.contains(it->first) && (!latest || t - *latest > presence::kSightingWindow)) {
            it = m_records.erase(it);
        } else {
            ++it;
        }
    }
}

void NearbyDevicesNotifier::markSeen(const QString& fingerprint, PresenceSource source) {
    if (fingerprint.isEmpty()) {
        return;
    }
    const PresenceTime t = now();
    pruneThrottled(t);
    PresenceRecord& record = recordOf(fingerprint);
    (source == PresenceSource::mdns ? record.mdnsSeenAt : record.udpSeenAt) = t;
}

void NearbyDevicesNotifier::markEndpointLost(const QString& fingerprint, const QString& ip, int port) {
    std::optional<Device> device = findDeviceByFingerprint(fingerprint);
    if (!device) {
        for (const auto& listed : orderedDevices()) {
            if (listed.ip == ip && listed.port == port) {
                device = listed;
                break;
            }
        }
    }
    const QString target = device ? device->fingerprint : fingerprint;
    if (target.isEmpty()) {
        return;
    }
    const auto it = m_records.find(target);
    if (it != m_records.end()) {
        it->second.mdnsSeenAt.reset();
    }
    if (!device) {
        return;
    }
    addRecheck(target);
    requestHeartbeatRound();
}

void NearbyDevicesNotifier::expectOffline(const Device& device, PowerAction action) {
    if (!takesPeerOffline(action)) {
        return;
    }
    PresenceRecord& record = recordOf(device.fingerprint);
    record.expectedAction = action;
    record.expectedOfflineUntil = now() + presence::kExpectedOfflineWindow;
    record.lastHeartbeat.reset();
    addRecheck(device.fingerprint);
    log(QStringLiteral("[POWER] Expecting %1, %2 to go offline after %3")
            .arg(logSafe(device.alias), device.ip, powerActionWireName(action)));
    armRecheckTimer();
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

void NearbyDevicesNotifier::resetNearbyDevices() {
    m_contactTimes.clear();
    m_records.clear();
    m_recheck.clear();
    m_recheckTimer.stop();
    setDevices({});
}

void NearbyDevicesNotifier::requestAnnouncement(bool force, bool burst) {
    if (!m_state.discoverable || !m_multicast) {
        return;
    }
    auto task = m_multicast->sendMulticastAnnouncement(false, force, burst);
    [](QCoro::Task<> t) -> QCoro::Task<> { co_await t; }(std::move(task));
}

QCoro::Task<> NearbyDevicesNotifier::sendExitAnnouncement() {
    if (!m_multicast) {
        co_return;
    }
    co_await m_multicast->sendMulticastAnnouncement(true, false, false);
}

} // namespace tavrimex
