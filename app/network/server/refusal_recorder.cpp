#include "network/server/refusal_recorder.h"

#include "core/async/detach.h"
#include "core/async/exception_text.h"
#include "core/async/shared_result.h"
#include "core/logging.h"
#include "network/server/server_environment.h"

#include <QCoroTimer>
#include <QList>

#include <algorithm>
#include <utility>

namespace tavrimex {

using Clock = std::chrono::steady_clock;

struct RefusalRecorder::State {
    PowerHistorySink* history = nullptr;
    std::chrono::milliseconds gap{0};
    // The entries of the next write and what their callers await.
    QList<PowerHistoryEntry> waiting;
    SharedResult<bool> waitingStored;
    // writeWaiting runs; it takes every entry that arrives meanwhile.
    bool writing = false;
    // The recorder is gone: what still waits is not written (its answer cannot be sent).
    bool closed = false;
    Clock::time_point nextWrite{};
};

RefusalRecorder::RefusalRecorder(PowerHistorySink* history, std::chrono::milliseconds gap)
    : m_state(std::make_shared<State>()) {
    m_state->history = history;
    m_state->gap = gap;
}

RefusalRecorder::~RefusalRecorder() {
    m_state->closed = true;
}

QCoro::Task<bool> RefusalRecorder::record(PowerHistoryEntry entry) {
    const std::shared_ptr<State> state = m_state;
    if (!state->history) {
        co_return true;
    }
    if (!entry.timestamp.isValid()) {
        // The moment of the refusal, not that of the write.
        entry.timestamp = QDateTime::currentDateTimeUtc();
    }
    state->waiting.push_back(std::move(entry));
    const SharedResult<bool> stored = state->waitingStored;
    if (!state->writing) {
        state->writing = true;
        detach(writeWaiting(state));
    }
    co_return co_await stored;
}

QCoro::Task<> RefusalRecorder::writeWaiting(std::shared_ptr<State> state) {
    while (!state->waiting.isEmpty()) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(state->nextWrite - Clock::now());
        if (wait.count() > 0) {
            co_await QCoro::sleepFor(wait);
        }
        SharedResult<bool> stored = std::exchange(state->waitingStored, SharedResult<bool>());
        QList<PowerHistoryEntry> entries = std::exchange(state->waiting, {});
        if (state->closed) {
            stored.setValue(false);
            break;
        }
        const auto started = Clock::now();
        bool ok = true;
        try {
            QCoro::Task<> write = state->history->recordIncoming(std::move(entries));
            co_await write;
        } catch (...) {
            ok = false;
            qCWarning(lcPowerController).noquote()
                << withError(QStringLiteral("Failed to record refused power requests in the history"),
                             exceptionText(std::current_exception()));
        }
        const auto finished = Clock::now();
        state->nextWrite = finished + std::max<Clock::duration>(state->gap, 4 * (finished - started));
        stored.setValue(ok);
    }
    state->writing = false;
}

} // namespace tavrimex
