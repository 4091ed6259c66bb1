#pragma once

#include "core/history/power_history_entry.h"

#include <QCoroTask>

#include <chrono>
#include <memory>

namespace tavrimex {

class PowerHistorySink;

// The shortest time between two writes of refusals.
inline constexpr std::chrono::milliseconds kRefusalWriteGap{1000};

// Writes the history entries of refused power requests, many to one store write. Anyone on
// the LAN can send a request that is refused (a malformed body needs no pairing), each
// entry is stored before its answer goes out, and every store write rewrites and syncs the
// whole settings file: written one by one, a flood of refusals would keep the disk and the
// event loop busy for as long as the sender likes.
//
// A refusal after a quiet spell is written at once. Refusals that come while a write runs,
// or within the gap after it, wait and go together into the next write, so a flood costs
// one write per gap, however many senders and addresses take part; after a slow write the
// gap grows to four times its length, so these writes hold the loop at most a fifth of the
// time. No entry is lost: each caller is answered only once its own entry is stored.
class RefusalRecorder {
public:
    // The sink must outlive the recorder; without one nothing is written.
    explicit RefusalRecorder(PowerHistorySink* history, std::chrono::milliseconds gap = kRefusalWriteGap);
    ~RefusalRecorder();
    RefusalRecorder(const RefusalRecorder&) = delete;
    RefusalRecorder& operator=(const RefusalRecorder&) = delete;

    // Completes once the entry is stored (true), or once its write failed or the recorder
    // went before writing it (false; a failed write is logged once for all its entries).
    QCoro::Task<bool> record(PowerHistoryEntry entry);

private:
    struct State;
    static QCoro::Task<> writeWaiting(std::shared_ptr<State> state);

    // Shared with the running write, which may outlive the recorder by one sleep.
    std::shared_ptr<State> m_state;
};

} // namespace tavrimex
