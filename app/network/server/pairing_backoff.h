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
// After a pairing prompt went away (answered, expired or withdrawn by a requester that hung
// up), the next one waits this long, whoever asks: each requester that hangs up frees the
// one place at once, and requesters on many addresses with many certificates would otherwise
// put prompt after prompt in front of the user.
inline constexpr std::chrono::seconds kPairingPromptGap{3};

// Who has to wait before asking to pair again, and until when.
class PairingBackoff {
public:
    explicit PairingBackoff(const MonotonicClock& clock,
                            std::chrono::microseconds wait = kPairingRetryBackoff,
                            std::chrono::microseconds promptGap = kPairingPromptGap);

    // The request from this address, for this fingerprint, ended without approval.
    void recordRefusal(const QString& address, const QString& fingerprint);
    bool addressWaits(const QString& address) const { return waits(m_addresses, address); }
    bool fingerprintWaits(const QString& fingerprint) const { return waits(m_fingerprints, fingerprint); }
    std::size_t size() const { return m_addresses.size() + m_fingerprints.size(); }
    // A prompt went away; no new one is shown for the prompt gap.
    void recordPromptEnded() { m_promptGapEnds = m_clock.now() + m_promptGap; }
    bool promptGapRunning() const { return m_clock.now() < m_promptGapEnds; }

private:
    using Deadlines = std::map<QString, std::chrono::microseconds>;
    bool waits(const Deadlines& deadlines, const QString& key) const;
    void prune(Deadlines& deadlines, std::chrono::microseconds now);

    const MonotonicClock& m_clock;
    std::chrono::microseconds m_wait;
    std::chrono::microseconds m_promptGap;
    std::chrono::microseconds m_promptGapEnds{std::chrono::microseconds::min()};
    Deadlines m_addresses;
    Deadlines m_fingerprints;
};

} // namespace tavrimex
