// Endpoint verification by hello, the quick scan and the re-verification of listed peers.
#include "network/presence/nearby_devices_notifier.h"

#include "core/async/wait_all.h"
#include "network/presence/quiet_probe.h"

namespace tavrimex {

namespace {

QString endpointKey(const QString& ip, int port) {
    return ip + QLatin1Char(':') + QString::number(port);
}

constexpr QuietProbe kHello{&PeerProber::sendHello, "Sending /HELLO to", "Hello to"};

} // namespace

QCoro::Task<std::optional<Device>>
NearbyDevicesNotifier::verifyEndpoint(QString ip, int port, std::optional<QString> expectedFingerprint,
                                      bool force) {
    if (!m_state.discoverable) {
        co_return std::nullopt;
    }
    std::weak_ptr<int> alive = m_alive;
    const QString key = endpointKey(ip, port);
    const auto inFlight = m_verifications.find(key);
    if (inFlight != m_verifications.end()) {
        // One hello per endpoint at a time: a second caller takes what the first one listed.
        SharedResult<std::optional<Device>> pending = inFlight->second.second;
        co_await pending;
        if (alive.expired()) {
            co_return std::nullopt;
        }
        const auto listed = m_state.devices.find(ip);
        std::optional<Device> device;
        if (listed != m_state.devices.end()) {
            device = listed->second;
        }
        co_return matchCachedDevice(device, expectedFingerprint);
    }
    if (!force) {
        const auto listed = m_state.devices.find(ip);
        const auto started = m_verificationTimes.find(key);
        if (listed != m_state.devices.end() && listed->second.port == port &&
            started != m_verificationTimes.end() && now() - started->second < m_options.verificationReuse) {
            const std::optional<Device> device = listed->second;
            co_return matchCachedDevice(device, expectedFingerprint);
        }
    }
    SharedResult<std::optional<Device>> mine;
    const quint64 id = ++m_verificationId;
    m_verifications.insert_or_assign(key, std::make_pair(id, mine));
    m_verificationTimes[key] = now();
    std::optional<Device> result;
    std::exception_ptr error;
    try {
        result = co_await verifyEndpointByHello(ip, port, expectedFingerprint);
    } catch (...) {
        error = std::current_exception();
    }
    if (!alive.expired()) {
        const auto it = m_verifications.find(key);
        if (it != m_verifications.end() && it->second.first == id) {
            m_verifications.erase(it);
        }
    }
    if (error) {
        mine.setError(error);
        std::rethrow_exception(error);
    }
    mine.setValue(result);
    co_return result;
}

QCoro::Task<std::optional<Device>>
NearbyDevicesNotifier::verifyEndpointByHello(QString ip, int port,
                                             std::optional<QString> expectedFingerprint) {
    if (!m_state.discoverable) {
        co_return std::nullopt;
    }
    std::weak_ptr<int> alive = m_alive;
    const std::optional<Device> device =
        co_await probeQuietly(m_prober, kHello, ip, port, expectedFingerprint);
    if (device && !alive.expired() && m_state.discoverable) {
        upsertDevice(*device);
        co_await m_env.updateFavorite(favoriteUpdateFrom(*device));
    }
    co_return device;
}

QCoro::Task<> NearbyDevicesNotifier::quickScan(bool force) {
    std::weak_ptr<int> alive = m_alive;
    while (!alive.expired() && m_state.discoverable) {
        if (m_quickScan) {
            SharedResult<> running = *m_quickScan;
            try {
                co_await running;
            } catch (...) {
                // The scan that failed reports it to its own caller.
            }
            co_return;
        }
        if (m_heartbeat) {
            co_await waitForHeartbeat();
            continue;
        }
        if (!force && m_lastQuickScanEnd && now() - *m_lastQuickScanEnd < m_options.quickScanSpacing) {
            co_return;
        }
        SharedResult<> mine;
        m_quickScan = mine;
        const quint64 id = ++m_quickScanId;
        std::exception_ptr error;
        try {
            co_await recheckListedDevices();
        } catch (...) {
            error = std::current_exception();
        }
        if (!alive.expired()) {
            m_lastQuickScanEnd = now();
            if (m_quickScanId == id) {
                m_quickScan.reset();
            }
        }
        if (error) {
            mine.setError(error);
            std::rethrow_exception(error);
        }
        mine.setValue();
        co_return;
    }
}

QCoro::Task<> NearbyDevicesNotifier::recheckListedDevices() {
    if (!m_state.discoverable) {
        co_return;
    }
    pruneStaleDevices();
    const auto devices = orderedDevices();
    if (devices.empty()) {
        co_return;
    }
    std::vector<BoundedParallelRunner<HeartbeatResult>::Job> jobs;
    for (const auto& device : devices) {
        jobs.push_back([this, device] { return listedProbe(device); });
    }
    BoundedParallelRunner<HeartbeatResult> runner(scanWidth(), std::move(jobs));
    std::weak_ptr<int> alive = m_alive;
    while (true) {
        auto result = co_await runner.next();
        if (!result || alive.expired()) {
            break;
        }
        if (!m_state.discoverable) {
            runner.cancel();
            break;
        }
        if (!result->answer) {
            removeByExitAnnouncement(result->ip, std::nullopt);
        } else {
            upsertDevice(*result->answer);
        }
    }
}

QCoro::Task<HeartbeatResult> NearbyDevicesNotifier::listedProbe(Device device) {
    auto answer = co_await checkEndpoint(device.ip, device.port, device.fingerprint);
    HeartbeatResult result{device, device.ip, answer};
    co_return result;
}

QCoro::Task<> NearbyDevicesNotifier::reverifyListedEndpoints() {
    std::vector<QCoro::Task<>> tasks;
    for (const auto& device : orderedDevices()) {
        tasks.push_back([](NearbyDevicesNotifier* self, Device d) -> QCoro::Task<> {
            co_await self->verifyEndpoint(d.ip, d.port, d.fingerprint, true);
        }(this, device));
    }
    // Every hello has its own time-out; the limit only guards against a stuck one.
    constexpr std::chrono::minutes kLimit{2};
    co_await waitAllWithTimeout(std::move(tasks), kLimit);
}

} // namespace tavrimex
