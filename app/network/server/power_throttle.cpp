#include "network/server/power_throttle.h"

namespace tavrimex {

PowerThrottle::PowerThrottle(const MonotonicClock& clock, std::chrono::microseconds interval)
    : m_clock(clock), m_interval(interval) {}

bool PowerThrottle::mayAccept(const QString& deviceId) const {
    const auto it = m_lastAccepted.find(deviceId);
    return it == m_lastAccepted.end() || m_clock.now() - it->second >= m_interval;
}

void PowerThrottle::accept(const QString& deviceId) {
    m_lastAccepted[deviceId] = m_clock.now();
}

} // namespace tavrimex
