#pragma once

#include "core/async/steady_clock.h"

#include <QString>

#include <chrono>
#include <map>

namespace tavrimex {

// After a pairing request ended without approval, the same address and the same fingerprint
// wait this long before they may ask again, so that one peer cannot put prompt after prompt
// in front of the user.
inline constexpr std::chrono::seconds kPairingRetryBackoff{15};

// Who has to wait before asking to pair again, and until when.
class PairingBackoff {
public:
    explicit PairingBackoff(const MonotonicClock& clock,
                            std::chrono::microseconds wait = kPairingRetryBackoff);

    // The request from this address, for this fingerprint, ended without approval.
    void recordRefusal(const QString& address, const QString& fingerprint);
    bool addressWaits(const QString& address) const { return waits(m_addresses, address); }
    bool fingerprintWaits(const QString& fingerprint) const { return waits(m_fingerprints, fingerprint); }
    std::size_t size() const { return m_addresses.size() + m_fingerprints.size(); }

private:
    using Deadlines = std::map<QString, std::chrono::microseconds>;
    bool waits(const Deadlines& deadlines, const QString& key) const;
    void prune(Deadlines& deadlines, std::chrono::microseconds now);

    const MonotonicClock& m_clock;
    std::chrono::microseconds m_wait;
    Deadlines m_addresses;
    Deadlines m_fingerprints;
};

} // namespace tavrimex
