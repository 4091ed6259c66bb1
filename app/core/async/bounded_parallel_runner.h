#pragma once

#include "core/async/shared_result.h"

#include <QCoroTask>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavrimex {

// Runs a list of asynchronous jobs with at most `limit` of them in flight and streams
// their results in the order in which they finish. The stream has one listener, which
// pulls results with next(); results produced before it asks wait in a buffer.
//
// The stream closes once every job has been handled, at once for an empty job list, and
// after cancel() as soon as no job is in flight any more (results of jobs still running
// at the cancel are dropped). A job that throws yields no result; the others go on.
// Copies share one runner.
template <typename T> class BoundedParallelRunner {
public:
    using Job = std::function<QCoro::Task<T>()>;

    BoundedParallelRunner(int limit, std::vector<Job> jobs) : m_state(std::make_shared<State>()) {
        m_state->limit = limit < 1 ? 1 : limit;
        for (auto& job : jobs) {
            m_state->queue.push_back(std::move(job));
        }
        m_state->emptyAtStart = m_state->queue.empty();
        if (m_state->emptyAtStart) {
            m_state->close();
            return;
        }
        while (!m_state->queue.empty() && m_state->inFlight < m_state->limit && !m_state->closed) {
            ++m_state->inFlight;
            worker(m_state);
        }
    }

    // The next result in completion order, or none once the stream has closed.
    QCoro::Task<std::optional<T>> next() {
        auto state = m_state;
        while (state->buffer.empty() && !state->closed) {
            SharedResult<> wake;
            state->wake = wake;
            co_await wake;
        }
        if (state->buffer.empty()) {
            co_return std::nullopt;
        }
        T value = std::move(state->buffer.front());
        state->buffer.pop_front();
        co_return value;
    }

    // Drops every queued job; jobs in flight run to their end without emitting.
    void cancel() {
        m_state->cancelled = true;
        m_state->queue.clear();
        if (m_state->inFlight == 0) {
            m_state->close();
        }
    }

    bool isCancelled() const { return m_state->cancelled; }
    bool isClosed() const { return m_state->closed; }
    int inFlight() const { return m_state->inFlight; }

private:
    struct State {
        int limit = 1;
        std::deque<Job> queue;
        int inFlight = 0;
        bool cancelled = false;
        bool closed = false;
        bool emptyAtStart = false;
        std::deque<T> buffer;
        std::optional<SharedResult<>> wake;

        void push(T value) {
            buffer.push_back(std::move(value));
            wakeListener();
        }

        // The listener still reads what is buffered before it sees the end.
        void close() {
            if (closed) {
                return;
            }
            closed = true;
            wakeListener();
        }

        void wakeListener() {
            if (wake) {
                SharedResult<> waiting = *wake;
                wake.reset();
                waiting.setValue();
            }
        }
    };

    static QCoro::Task<> worker(std::shared_ptr<State> state) {
        while (!state->queue.empty() && !state->cancelled) {
            Job job = std::move(state->queue.front());
            state->queue.pop_front();
            std::optional<T> value;
            try {
                value.emplace(co_await job());
            } catch (...) {
                // A failed job counts as handled; the stream must still end.
            }
            if (state->cancelled || state->closed) {
                break;
            }
            if (value) {
                state->push(std::move(*value));
            }
        }
        --state->inFlight;
        if (state->cancelled || state->inFlight == 0) {
            state->close();
        }
    }

    std::shared_ptr<State> m_state;
};

} // namespace tavrimex
