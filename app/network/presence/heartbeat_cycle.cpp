// Heartbeat cycles, pruning and the probe operations of the nearby-device registry.
#include "network/presence/nearby_devices_notifier.h"

#include "core/logging.h"
#include "network/discovery/probe_widths.h"
#include "network/presence/quiet_probe.h"

namespace tavrimex {

namespace {

constexpr QuietProbe kCheck{&PeerProber::probeInfo, "Checking", "Probe of"};
constexpr QuietProbe kInfoRequest{&PeerProber::probeInfo, "Requesting", "Info request to"};

} // namespace

int NearbyDevicesNotifier::heartbeatWidth() const {
    return heartbeatConcurrency(m_options.desktop);
}

int NearbyDevicesNotifier::scanWidth() const {
    return scanConcurrency(m_options.desktop);
}

void NearbyDevicesNotifier::requestHeartbeatRound() {
    if (m_heartbeat) {
        armRecheckTimer();
        return;
    }
    SharedResult<> done;
    m_heartbeat = done;
    driveHeartbeat(done, ++m_heartbeatId);
}

QCoro::Task<> NearbyDevicesNotifier::driveHeartbeat(SharedResult<> done, quint64 id) {
    std::weak_ptr<int> alive = m_alive;
    try {
        co_await runHeartbeatRound();
    } catch (const std::exception& e) {
        qCWarning(lcNearbyDevices) << "Heartbeat cycle failed:" << e.what();
    }
    if (!alive.expired()) {
        if (m_heartbeatId == id) {
            m_heartbeat.reset();
        }
        armRecheckTimer();
    }
    done.setValue();
}

QCoro::Task<> NearbyDevicesNotifier::waitForHeartbeat() {
    if (m_heartbeat) {
        SharedResult<> running = *m_heartbeat;
        co_await running;
    }
}

void NearbyDevicesNotifier::armRecheckTimer() {
    if (m_recheckTimer.isActive() || m_recheck.isEmpty()) {
        return;
    }
    for (const auto& [ip, device] : m_state.devices) {
        if (m_recheck.contains(device.fingerprint)) {
            m_recheckTimer.start(m_options.recheckDelay);
            return;
        }
    }
}

QCoro::Task<> NearbyDevicesNotifier::runHeartbeatRound() {
    if (!m_state.discoverable || m_state.scanningNow || m_quickScan || !serverRunning()) {
        co_return;
    }
    pruneStaleDevices();
    if (m_state.devices.empty()) {
        co_return;
    }
    const PresenceTime t = now();
    const auto candidates = orderedDevices();
    const int width = heartbeatWidth();
    std::vector<Device> chosen;
    QSet<QString> chosenFingerprints;
    for (const auto& device : candidates) {
        if (int(chosen.size()) >= width) {
            break;
        }
        if (m_recheck.contains(device.fingerprint)) {
            chosen.push_back(device);
            chosenFingerprints.insert(device.fingerprint);
        }
    }
    for (const auto& device : candidates) {
        if (int(chosen.size()) >= width) {
            break;
        }
        if (!chosenFingerprints.contains(device.fingerprint) && needsHeartbeat(device, t)) {
            chosen.push_back(device);
            chosenFingerprints.insert(device.fingerprint);
        }
    }
    if (chosen.empty()) {
        co_return;
    }
    std::weak_ptr<int> alive = m_alive;
    auto runner = probeDevices(chosen);
    while (true) {
        auto result = co_await runner.next();
        if (!result || alive.expired()) {
            break;
        }
        if (!m_state.discoverable) {
            runner.cancel();
            break;
        }
        onHeartbeatResult(*result);
    }
}

bool NearbyDevicesNotifier::needsHeartbeat(const Device& device, PresenceTime t) {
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

void NearbyDevicesNotifier::pruneStaleDevices() {
    const PresenceTime t = now();
    pruneStaleRecords(t);
    if (m_state.devices.empty()) {
        return;
    }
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
    auto devices = m_state.devices;
    for (const auto& device : stale) {
        m_contactTimes.erase(device.ip);
        m_records.erase(device.fingerprint);
        m_recheck.remove(device.fingerprint);
        devices.erase(device.ip);
    }
    if (m_recheck.isEmpty()) {
        m_recheckTimer.stop();
    }
    setDevices(std::move(devices));
}

BoundedParallelRunner<HeartbeatResult>
NearbyDevicesNotifier::probeDevices(const std::vector<Device>& devices) {
    const PresenceTime start = now();
    std::vector<BoundedParallelRunner<HeartbeatResult>::Job> jobs;
    for (const auto& device : devices) {
        jobs.push_back([this, device, start] { return heartbeatProbe(device, start); });
    }
    return BoundedParallelRunner<HeartbeatResult>(heartbeatWidth(), std::move(jobs));
}

QCoro::Task<HeartbeatResult> NearbyDevicesNotifier::heartbeatProbe(Device device, PresenceTime start) {
    recordOf(device.fingerprint).lastHeartbeat = start;
    auto answer = co_await checkEndpoint(device.ip, device.port, device.fingerprint);
    HeartbeatResult result{device, device.ip, answer};
    co_return result;
}

void NearbyDevicesNotifier::onHeartbeatResult(const HeartbeatResult& result) {
    const PresenceTime t = now();
    const Device& device = result.device;
    PresenceRecord& record = recordOf(device.fingerprint);
    const auto pending = expectedOfflineAction(record, t);
    if (result.answer) {
        upsertDevice(*result.answer);
        return;
    }
    if (pending) {
        log(QStringLiteral("[TCP] Removed %1, %2 after expected %3 heartbeat miss")
                .arg(logSafe(device.alias), device.ip, powerActionWireName(*pending)));
        removeByExitAnnouncement(result.ip, device.fingerprint);
        return;
    }
    record.failedHeartbeats += 1;
    const int failed = record.failedHeartbeats;
    const int limit = seenRecently(record, t) ? presence::kMissesWhenSeen : presence::kMissesOtherwise;
    const auto contact = lastContact(device, t);
    if (failed >= limit || !contact || t - *contact > presence::kSilenceLimit) {
        log(QStringLiteral("[TCP] Removed %1, %2 after %3 failed heartbeat checks")
                .arg(logSafe(device.alias), device.ip)
                .arg(failed));
        removeByExitAnnouncement(result.ip, std::nullopt);
    }
}

QCoro::Task<std::optional<Device>>
NearbyDevicesNotifier::checkEndpoint(QString ip, int port, std::optional<QString> expectedFingerprint) {
    if (!m_state.discoverable) {
        co_return std::nullopt;
    }
    std::weak_ptr<int> alive = m_alive;
    const std::optional<Device> answer =
        co_await probeQuietly(m_prober, kCheck, ip, port, expectedFingerprint);
    if (alive.expired() || !m_state.discoverable) {
        co_return std::nullopt;
    }
    co_return answer;
}

QCoro::Task<std::optional<Device>>
NearbyDevicesNotifier::requestDeviceInfo(QString ip, int port, std::optional<QString> expectedFingerprint) {
    if (!m_state.discoverable) {
        co_return std::nullopt;
    }
    std::weak_ptr<int> alive = m_alive;
    const std::optional<Device> answer =
        co_await probeQuietly(m_prober, kInfoRequest, ip, port, expectedFingerprint);
    if (answer && !alive.expired() && m_state.discoverable) {
        co_await m_env.updateFavorite(favoriteUpdateFrom(*answer));
    }
    co_return answer;
}

QCoro::Task<bool> NearbyDevicesNotifier::recheckDevice(Device device) {
    std::weak_ptr<int> alive = m_alive;
    const auto answer = co_await requestDeviceInfo(device.ip, device.port, device.fingerprint);
    if (alive.expired()) {
        co_return false;
    }
    if (!answer) {
        removeByExitAnnouncement(device.ip, std::nullopt);
        co_return false;
    }
    upsertDevice(*answer);
    co_return true;
}

} // namespace tavrimex
