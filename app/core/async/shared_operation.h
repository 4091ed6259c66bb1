#pragma once

#include "core/async/lifetime_token.h"
#include "core/async/shared_result.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace tavrimex {

// One operation at a time: a caller that arrives while it runs awaits the running
// operation's result instead of starting a second one. The next caller after it has
// finished starts a fresh run.
// Name the starter before awaiting run() when its lambda captures anything with a
// destructor: the GCC 12 coroutine rules in the README.
template <typename T = void> class SharedOperation {
public:
    using Starter = std::function<QCoro::Task<T>()>;

    bool isRunning() const { return m_current.has_value(); }

    // Awaits the running operation's result; completes at once when none runs (a
    // default value for a non-void T). Never starts a run.
    QCoro::Task<T> join() {
        if constexpr (std::is_void_v<T>) {
            if (m_current) {
                SharedResult<T> running = *m_current;
                co_await running;
            }
        } else {
            if (!m_current) {
                co_return T();
            }
            SharedResult<T> running = *m_current;
            co_return co_await running;
        }
    }

    QCoro::Task<T> run(Starter start) {
        if (!m_current) {
            SharedResult<T> result;
            m_current = result;
            drive(std::move(start), result, m_lifetime.watch());
            if constexpr (std::is_void_v<T>) {
                co_await result;
                co_return;
            } else {
                co_return co_await result;
            }
        }
        SharedResult<T> running = *m_current;
        if constexpr (std::is_void_v<T>) {
            co_await running;
        } else {
            co_return co_await running;
        }
    }

private:
    QCoro::Task<> drive(Starter start, SharedResult<T> result, LifetimeToken::Watch alive) {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await start();
                finishRun(alive);
                result.setValue();
            } else {
                T value = co_await start();
                finishRun(alive);
                result.setValue(std::move(value));
            }
        } catch (...) {
            finishRun(alive);
            result.setError(std::current_exception());
        }
    }

    void finishRun(const LifetimeToken::Watch& alive) {
        // The owner may be gone by the time a detached run completes.
        if (alive) {
            m_current.reset();
        }
    }

    std::optional<SharedResult<T>> m_current;
    LifetimeToken m_lifetime;
};

} // namespace tavrimex
