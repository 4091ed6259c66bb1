#include "network/server/pairing_backoff.h"

namespace tavrimex {

PairingBackoff::PairingBackoff(const MonotonicClock& clock, std::chrono::microseconds wait,
                               std::chrono::microseconds promptGap)
    : m_clock(clock), m_wait(wait), m_promptGap(promptGap) {}

void PairingBackoff::recordRefusal(const QString& address, const QString& fingerprint) {
    const auto now = m_clock.now();
    // Only one request waits for the user at a time, so entries come slowly; dropping the
    // ones past their time still keeps the maps bounded.
    prune(m_addresses, now);
    prune(m_fingerprints, now);
    m_addresses[address] = now + m_wait;
    m_fingerprints[fingerprint] = now + m_wait;
}

bool PairingBackoff::waits(const Deadlines& deadlines, const QString& key) const {
    const auto it = deadlines.find(key);
    return it != deadlines.end() && m_clock.now() < it->second;
}

void PairingBackoff::prune(Deadlines& deadlines, std::chrono::microseconds now) {
    for (auto it = deadlines.begin(); it != deadlines.end();) {
        it = it->second <= now ? deadlines.erase(it) : std::next(it);
    }
}

} // namespace tavrimex
