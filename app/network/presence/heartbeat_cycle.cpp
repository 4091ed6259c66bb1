// Heartbeat cycles and the probe operations of the presence checker.
#include "network/presence/presence_checker.h"

#include "core/async/detach.h"
#include "core/logging.h"
#include "network/presence/nearby_devices_notifier.h"
#include "network/presence/quiet_probe.h"

#include <algorithm>
#include <utility>

namespace tavrimex {

namespace {

// Both probes call probeInfo; they differ only in their texts.
constexpr QuietProbe kCheck{&PeerProber::probeInfo, "Checking", "Probe of"};
constexpr QuietProbe kInfoRequest{&PeerProber::probeInfo, "Requesting", "Info request to"};

} // namespace

// Returns without waiting for the cycle. While one is running, no second is started and only the
// timer is armed, so rounds do not overlap.
void PresenceChecker::requestHeartbeatRound() {
    if (m_heartbeat.isRunning()) {
        armRecheckTimer();
        return;
    }
    detach(m_heartbeat.run([this] { return heartbeatCycle(); }));
}

// The timer is armed after a failed round as well, so one failure does not end the series of
// cycles.
QCoro::Task<> PresenceChecker::heartbeatCycle() {
    const auto alive = m_lifetime.watch();
    try {
        co_await runHeartbeatRound();
    } catch (const std::exception& e) {
        qCWarning(lcNearbyDevices) << "Heartbeat cycle failed:" << e.what();
    }
    if (alive) {
        armRecheckTimer();
    }
}

QCoro::Task<> PresenceChecker::waitForHeartbeat() {
    co_await m_heartbeat.join();
}

// Picks at most heartbeatWidth() peers, first those in the recheck set and then those that are
// due, and probes them in parallel. It gives way to a running quick scan, as quickScan waits for a
// running heartbeat, so the two do not probe the same peers side by side.
QCoro::Task<> PresenceChecker::runHeartbeatRound() {
    if (!discoverable() || m_registry.state().scanningNow || m_quickScan.isRunning() || !serverRunning()) {
        co_return;
    }
    m_registry.pruneStaleDevices();
    if (m_registry.state().devices.empty()) {
        co_return;
    }
    const PresenceTime t = now();
    const auto candidates = m_registry.orderedDevices();
    const int width = heartbeatWidth();
    std::vector<Device> chosen;
    QSet<QString> chosenFingerprints;
    for (const auto& device : candidates) {
        if (int(chosen.size()) >= width) {
            break;
        }
        // Peers in the recheck set are taken whether or not they are due, and they use up slots of
        // the same width.
        if (m_registry.isInRecheckSet(device.fingerprint)) {
            chosen.push_back(device);
            chosenFingerprints.insert(device.fingerprint);
        }
    }
    // The due peers that have waited longest since their last heartbeat go first (never probed:
    // longest of all); equal waits keep the map order. Taken in map order alone, the first
    // listed peers took every slot again as soon as they were due once more than two cycles'
    // worth were listed, and the later ones were pruned unprobed although they answered.
    std::vector<std::pair<std::optional<PresenceTime>, const Device*>> due;
    for (const auto& device : candidates) {
        if (!chosenFingerprints.contains(device.fingerprint) && m_registry.needsHeartbeat(device, t)) {
            // The pointer refers into candidates, which must stay unchanged until the choice is
            // made.
            due.emplace_back(m_registry.lastHeartbeat(device.fingerprint), &device);
        }
    }
    // An empty optional sorts before any time. With two slots left and due peers last probed at
    // 10, never and 5, the order is never, 5, 10; the first two are taken and the one from 10
    // waits for a later round.
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [since, device] : due) {
        if (int(chosen.size()) >= width) {
            break;
        }
        // Tested again because due was filled before this loop chose anything: two entries with
        // the same fingerprint may both be in it, and only the first gets a slot.
        if (!chosenFingerprints.contains(device->fingerprint)) {
            chosen.push_back(*device);
            chosenFingerprints.insert(device->fingerprint);
        }
    }
    if (chosen.empty()) {
        co_return;
    }
    const auto alive = m_lifetime.watch();
    auto runner = probeDevices(chosen);
    while (true) {
        auto result = co_await runner.next();
        if (!result || !alive) {
            break;
        }
        // Tested before the result is recorded, because checkEndpoint gives an empty answer when
        // discoverability goes off, and that must not count as a missed heartbeat.
        if (!discoverable()) {
            runner.cancel();
            break;
        }
        m_registry.recordHeartbeatResult(result->device, result->answer);
    }
}

// All probes of a round share one start time, however late their job gets its turn, so peers
// probed together wait equally long in the next sort.
BoundedParallelRunner<HeartbeatResult> PresenceChecker::probeDevices(const std::vector<Device>& devices) {
    const PresenceTime start = now();
    std::vector<BoundedParallelRunner<HeartbeatResult>::Job> jobs;
    for (const auto& device : devices) {
        jobs.push_back([this, device, start] { return heartbeatProbe(device, start); });
    }
    return BoundedParallelRunner<HeartbeatResult>(heartbeatWidth(), std::move(jobs));
}

QCoro::Task<HeartbeatResult> PresenceChecker::heartbeatProbe(Device device, PresenceTime start) {
    // Noted when the job runs, not when it is queued: a peer whose job was cancelled before it
    // started keeps its old time and its place in the order.
    m_registry.noteHeartbeatStart(device.fingerprint, start);
    auto answer = co_await checkEndpoint(device.ip, device.port, device.fingerprint);
    HeartbeatResult result{device, device.ip, answer};
    co_return result;
}

// Probes without changing the registry; the callers apply the result. An empty answer can also
// mean that the checker is gone or discoverability went off during the probe, so callers test for
// both before they treat the peer as silent.
QCoro::Task<std::optional<Device>>
PresenceChecker::checkEndpoint(QString ip, int port, std::optional<QString> expectedFingerprint) {
    if (!discoverable()) {
        co_return std::nullopt;
    }
    const auto alive = m_lifetime.watch();
    const std::optional<Device> answer =
        co_await probeQuietly(m_prober, kCheck, ip, port, expectedFingerprint);
    if (!alive || !discoverable()) {
        co_return std::nullopt;
    }
    co_return answer;
}

// Unlike checkEndpoint, this returns an answer that arrived even if discoverability went off
// meanwhile; only the favorite update is then left out. Listing the device is up to the caller.
QCoro::Task<std::optional<Device>>
PresenceChecker::requestDeviceInfo(QString ip, int port, std::optional<QString> expectedFingerprint) {
    if (!discoverable()) {
        co_return std::nullopt;
    }
    const auto alive = m_lifetime.watch();
    const std::optional<Device> answer =
        co_await probeQuietly(m_prober, kInfoRequest, ip, port, expectedFingerprint);
    if (answer && alive && discoverable()) {
        co_await m_env.updateFavorite(favoriteUpdateFrom(*answer));
    }
    co_return answer;
}

// Returns true only if the peer answered and was listed again. Without an answer the peer is
// removed by its address alone, as no fingerprint is passed.
QCoro::Task<bool> PresenceChecker::recheckDevice(Device device) {
    const auto alive = m_lifetime.watch();
    const auto answer = co_await requestDeviceInfo(device.ip, device.port, device.fingerprint);
    if (!alive) {
        co_return false;
    }
    if (!answer) {
        m_registry.removeByExitAnnouncement(device.ip, std::nullopt);
        co_return false;
    }
    m_registry.upsertDevice(*answer);
    co_return true;
}

} // namespace tavrimex
