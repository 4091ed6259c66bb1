#pragma once

#include <QCoroTask>

#include <chrono>
#include <memory>

namespace tavrimex {

// The sink of one user decision on a pairing request: the first answer counts, later
// ones go nowhere. Copies share one sink.
class PairingDecision {
public:
    PairingDecision();

    // Adds the decision and closes the sink; nothing when it is already closed.
    void answer(bool approve);
    void close();
    bool isClosed() const;
    // The requester has gone: closes the sink unless it is answered, and the wait then reads
    // false from the event loop (never inside the caller).
    void withdraw();
    // Ended by withdraw() rather than by a decision, a time-out or close().
    bool isWithdrawn() const;

    // The first decision, or false when none arrives within the time or the sink closes.
    QCoro::Task<bool> wait(std::chrono::milliseconds limit) const;

    bool operator==(const PairingDecision& other) const { return m_state == other.m_state; }

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace tavrimex
