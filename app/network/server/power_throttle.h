#pragma once

#include "core/async/steady_clock.h"

#include <QString>

#include <chrono>
#include <map>

namespace tavrimex {

// One accepted power request per paired device per interval. Times are kept for the
// controller's whole life, so they carry over server restarts.
class PowerThrottle {
public:
    explicit PowerThrottle(const MonotonicClock& clock,
                           std::chrono::microseconds interval = std::chrono::seconds(1));

    // False when the device's last accepted request lies less than the interval back.
    bool mayAccept(const QString& deviceId) const;
    // Records now as the device's last accepted request.
    void accept(const QString& deviceId);

private:
    const MonotonicClock& m_clock;
    std::chrono::microseconds m_interval;
    std::map<QString, std::chrono::microseconds> m_lastAccepted;
};

} // namespace tavrimex
