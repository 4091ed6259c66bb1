#pragma once

#include "core/async/shared_result.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace tavrimex {

// A FIFO of asynchronous jobs: each job starts only after every job enqueued before it
// has finished (successfully or not), so overlapping writers never interleave.
class SerialQueue {
public:
    template <typename T> QCoro::Task<T> enqueue(std::function<QCoro::Task<T>()> job) {
        std::optional<SharedResult<>> previous = m_tail;
        SharedResult<> mine;
        m_tail = mine;
        ++m_pending;
        if (previous) {
            try {
                co_await *previous;
            } catch (...) {
            }
        }
        try {
            if constexpr (std::is_void_v<T>) {
                co_await job();
                done(mine);
                co_return;
            } else {
                T value = co_await job();
                done(mine);
                co_return value;
            }
        } catch (...) {
            done(mine);
            throw;
        }
    }

    // Number of jobs enqueued and not yet finished.
    int pending() const { return m_pending; }

    // Completes once every job enqueued so far has finished.
    QCoro::Task<> drain() {
        if (m_tail) {
            SharedResult<> tail = *m_tail;
            co_await tail;
        }
    }

private:
    void done(SharedResult<> mine) {
        --m_pending;
        mine.setValue();
    }

    std::optional<SharedResult<>> m_tail;
    int m_pending = 0;
};

} // namespace tavrimex
