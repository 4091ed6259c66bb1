// Endpoint verification by hello, the quick scan and the re-verification of listed peers.
#include "network/presence/presence_checker.h"

#include "core/async/settle.h"
#include "core/async/wait_all.h"
#include "core/logging.h"
#include "network/presence/nearby_devices_notifier.h"
#include "network/presence/quiet_probe.h"

namespace tavrimex {

namespace {

QString endpointKey(const QString& ip, int port) {
    return ip + QLatin1Char(':') + QString::number(port);
}

constexpr QuietProbe kHello{&PeerProber::sendHello, "Sending /HELLO to", "Hello to"};

} // namespace

// Tries the cheapest answer first: a running hello for the same key is joined, then a recent one
// is reused from the registry, and only then is a new hello sent. force skips the reuse window and
// the limit on parallel verifications, but not the discoverable test or the joining. An empty
// result therefore does not prove that the peer is silent.
QCoro::Task<std::optional<Device>> PresenceChecker::verifyEndpoint(QString ip, int port,
                                                                   std::optional<QString> expectedFingerprint,
                                                                   bool force) {
    if (!discoverable()) {
        co_return std::nullopt;
    }
    const auto alive = m_lifetime.watch();
    const QString key = endpointKey(ip, port);
    const auto inFlight = m_verifications.find(key);
    if (inFlight != m_verifications.end() && inFlight->second.isRunning()) {
        // One hello per endpoint at a time: a second caller takes what the first one listed.
        co_await inFlight->second.join();
        if (!alive) {
            co_return std::nullopt;
        }
        // Looked up in the registry, not through inFlight: the caller that ran the hello erases
        // its map entry, so that iterator may be stale after the join.
        const auto listed = m_registry.state().devices.find(ip);
        std::optional<Device> device;
        if (listed != m_registry.state().devices.end()) {
            device = listed->second;
        }
        co_return m_registry.matchCachedDevice(device, expectedFingerprint);
    }
    const PresenceTime t = now();
    if (!force) {
        const auto listed = m_registry.state().devices.find(ip);
        const auto started = m_verificationTimes.find(key);
        // Reuse needs the device listed at this address and port as well as a recent start,
        // because the time is stamped before the outcome is known. With a window of 10 s, a start
        // 9 s ago is reused and one exactly 10 s ago is not.
        if (listed != m_registry.state().devices.end() && listed->second.port == port &&
            started != m_verificationTimes.end() && t - started->second < m_options.verificationReuse) {
            const std::optional<Device> device = listed->second;
            co_return m_registry.matchCachedDevice(device, expectedFingerprint);
        }
        // Past the limit the call gives up instead of queueing. Nothing has been stamped yet, so a
        // later call may try the endpoint again.
        if (verificationsInFlight() >= kMaxVerificationsInFlight) {
            qCDebug(lcNearbyDevices).noquote() << "Too many verifications running; skipped" << key;
            co_return std::nullopt;
        }
    }
    // Start times only matter within the reuse window; older ones go, so that endpoints
    // named once by a datagram leave nothing behind.
    for (auto it = m_verificationTimes.begin(); it != m_verificationTimes.end();) {
        it = t - it->second >= m_options.verificationReuse ? m_verificationTimes.erase(it) : std::next(it);
    }
    m_verificationTimes[key] = t;
    SharedOperation<std::optional<Device>>& verification = m_verifications[key];
    // Named, not a temporary inside the co_await (this lambda holds copies of the address and
    // the fingerprint): the GCC 12 coroutine rules in the README.
    SharedOperation<std::optional<Device>>::Starter hello = [this, ip, port, expectedFingerprint] {
        return verifyEndpointByHello(ip, port, expectedFingerprint);
    };
    // settle holds a failure back as a value, so the entry is cleaned up after a failed hello too;
    // rethrow then passes the failure to the caller.
    Settled<std::optional<Device>> verified = co_await settle(verification.run(std::move(hello)));
    if (alive) {
        const auto it = m_verifications.find(key);
        // Looked up afresh after the wait: the entry may be gone, or may already run a newer
        // hello, which must stay.
        if (it != m_verifications.end() && !it->second.isRunning()) {
            m_verifications.erase(it);
        }
    }
    verified.rethrow();
    co_return std::move(verified).value();
}

QCoro::Task<std::optional<Device>>
PresenceChecker::verifyEndpointByHello(QString ip, int port, std::optional<QString> expectedFingerprint) {
    if (!discoverable()) {
        co_return std::nullopt;
    }
    const auto alive = m_lifetime.watch();
    const std::optional<Device> device =
        co_await probeQuietly(m_prober, kHello, ip, port, expectedFingerprint);
    // Discoverability may have been switched off during the hello, so it is tested again before
    // the device is listed. The answer is returned even when it was not listed.
    if (device && alive && discoverable()) {
        m_registry.upsertDevice(*device);
        co_await m_env.updateFavorite(favoriteUpdateFrom(*device));
    }
    co_return device;
}

// Joins a running scan instead of adding another. Behind a heartbeat it waits and then tests
// everything again, since another caller may have started a scan in the meantime. force skips only
// the spacing.
QCoro::Task<> PresenceChecker::quickScan(bool force) {
    const auto alive = m_lifetime.watch();
    while (alive && discoverable()) {
        if (m_quickScan.isRunning()) {
            try {
                co_await m_quickScan.join();
            } catch (...) {
                // The scan that failed reports it to its own caller.
            }
            co_return;
        }
        if (m_heartbeat.isRunning()) {
            co_await waitForHeartbeat();
            continue;
        }
        // The spacing counts from the end of the last scan: at 5 s, a call 4 s after that end
        // returns at once and one 5 s after it scans. Before the first scan there is nothing to
        // wait for.
        if (!force && m_lastQuickScanEnd && now() - *m_lastQuickScanEnd < m_options.quickScanSpacing) {
            co_return;
        }
        SharedOperation<>::Starter scan = [this] { return quickScanRun(); };
        co_await m_quickScan.run(std::move(scan));
        co_return;
    }
}

QCoro::Task<> PresenceChecker::quickScanRun() {
    const auto alive = m_lifetime.watch();
    const Settled<> rechecked = co_await settle(recheckListedDevices());
    if (alive) {
        // Stamped before the rethrow, so a failed scan holds off the next unforced one just as a
        // good one does.
        m_lastQuickScanEnd = now();
    }
    rechecked.rethrow();
}

QCoro::Task<> PresenceChecker::recheckListedDevices() {
    if (!discoverable()) {
        co_return;
    }
    m_registry.pruneStaleDevices();
    const auto devices = m_registry.orderedDevices();
    if (devices.empty()) {
        co_return;
    }
    std::vector<BoundedParallelRunner<HeartbeatResult>::Job> jobs;
    for (const auto& device : devices) {
        // The job runs after the loop variable has moved on, so it captures its own copy of the
        // device.
        jobs.push_back([this, device] { return listedProbe(device); });
    }
    BoundedParallelRunner<HeartbeatResult> runner(scanWidth(), std::move(jobs));
    const auto alive = m_lifetime.watch();
    while (true) {
        auto result = co_await runner.next();
        if (!result || !alive) {
            break;
        }
        // Must come before the answer is looked at: checkEndpoint also returns nothing once
        // discoverability is off, and that would remove peers that were never found silent.
        if (!discoverable()) {
            runner.cancel();
            break;
        }
        if (!result->answer) {
            m_registry.removeByExitAnnouncement(result->ip, std::nullopt);
        } else {
            m_registry.upsertDevice(*result->answer);
        }
    }
}

QCoro::Task<HeartbeatResult> PresenceChecker::listedProbe(Device device) {
    auto answer = co_await checkEndpoint(device.ip, device.port, device.fingerprint);
    HeartbeatResult result{device, device.ip, answer};
    co_return result;
}

QCoro::Task<> PresenceChecker::reverifyListedEndpoints() {
    std::vector<QCoro::Task<>> tasks;
    for (const auto& device : m_registry.orderedDevices()) {
        // The lambda captures nothing and takes its values as parameters, which are copied into
        // the coroutine frame. Captures would live in the lambda object, which is gone at the end
        // of this statement while the task still runs.
        tasks.push_back([](PresenceChecker* self, Device d) -> QCoro::Task<> {
            co_await self->verifyEndpoint(d.ip, d.port, d.fingerprint, true);
        }(this, device));
    }
    // Every hello has its own time-out; the limit only guards against a stuck one.
    constexpr std::chrono::minutes kLimit{2};
    co_await waitAllWithTimeout(std::move(tasks), kLimit);
}

} // namespace tavrimex
