/*
 * Drives heartbeat rounds from two timers and keeps the re-check timer in step with the registry's
 * re-check set. The refresh timer repeats, while the re-check timer fires once and is armed again
 * by a registry change or an expected departure. Reports about a peer update the registry first
 * and then arm the timer or request a round directly.
 */
#include "network/presence/presence_checker.h"

#include "core/async/detach.h"
#include "core/logging.h"
#include "network/discovery/probe_widths.h"
#include "network/presence/nearby_devices_notifier.h"

namespace tavrimex {

PresenceChecker::PresenceChecker(NearbyDevicesNotifier& registry, PresenceEnvironment& environment,
                                 PeerProber& prober, NearbyDevicesOptions options)
    : m_registry(registry), m_env(environment), m_prober(prober), m_options(std::move(options)) {
    // Options passed in may hold an empty clock, which now() would call unchecked.
    if (!m_options.clock) {
        m_options.clock = systemSteadyClock();
    }
    // Named for the test control's count of what wakes the app.
    m_recheckTimer.setObjectName(QStringLiteral("presenceRecheck"));
    m_refreshTimer.setObjectName(QStringLiteral("presenceRefresh"));
    m_recheckTimer.setSingleShot(true);
    QObject::connect(&m_recheckTimer, &QTimer::timeout, &m_recheckTimer, [this] {
        // The set may have emptied without a change of the list (a peer answered again).
        if (!m_registry.isRecheckSetEmpty()) {
            requestHeartbeatRound();
        }
    });
    QObject::connect(&m_refreshTimer, &QTimer::timeout, &m_refreshTimer, [this] { requestHeartbeatRound(); });
    if (m_options.startRefreshTimer) {
        m_refreshTimer.start(m_options.refreshPeriod);
    }
    // A peer listed while it is to be re-checked arms the timer; the last one gone stops it.
    m_registryWatch =
        QObject::connect(&m_registry, &StateHolder::changed, &m_recheckTimer, [this] { followRecheckSet(); });
}

PresenceChecker::~PresenceChecker() {
    // Cut first, so that no registry change can arm a timer during teardown.
    QObject::disconnect(m_registryWatch);
    // Ended before the runners are cancelled: a consumeDevices that resumes afterwards sees the
    // ended lifetime and returns without touching members.
    m_lifetime.end();
    m_refreshTimer.stop();
    m_recheckTimer.stop();
    for (auto& [ip, runner] : m_scanRunners) {
        runner.cancel();
    }
    m_scanRunners.clear();
}

bool PresenceChecker::discoverable() const {
    return m_registry.state().discoverable;
}

int PresenceChecker::heartbeatWidth() const {
    return heartbeatConcurrency(m_options.desktop);
}

int PresenceChecker::scanWidth() const {
    return scanConcurrency(m_options.desktop);
}

void PresenceChecker::followRecheckSet() {
    if (m_registry.isRecheckSetEmpty()) {
        m_recheckTimer.stop();
        return;
    }
    armRecheckTimer();
}

void PresenceChecker::armRecheckTimer() {
    // A running timer keeps its deadline, so steady marking cannot postpone the round. With a
    // delay of 2000 ms, a peer marked 1500 ms after the first waits only 500 ms. A set without a
    // listed peer arms nothing.
    if (m_recheckTimer.isActive() || !m_registry.hasListedRecheck()) {
        return;
    }
    m_recheckTimer.start(m_options.recheckDelay);
}

void PresenceChecker::expectOffline(const Device& device, PowerAction action) {
    if (m_registry.markExpectedOffline(device, action)) {
        armRecheckTimer();
    }
}

void PresenceChecker::markEndpointLost(const QString& fingerprint, const QString& ip, int port) {
    const std::optional<Device> device = m_registry.forgetEndpointSighting(fingerprint, ip, port);
    // Without a device from the registry there is nothing to re-check, and no round is requested.
    if (!device) {
        return;
    }
    m_registry.addRecheck(device->fingerprint);
    // Asks for the round directly instead of waiting for the re-check delay, as expectOffline
    // does.
    requestHeartbeatRound();
}

} // namespace tavrimex
