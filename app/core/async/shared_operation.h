#pragma once

#include "core/async/shared_result.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace tavrimex {

// One operation at a time: a caller that arrives while it runs awaits the running
// operation's result instead of starting a second one. The next caller after it has
// finished starts a fresh run.
template <typename T = void> class SharedOperation {
public:
    using Starter = std::function<QCoro::Task<T>()>;

    bool isRunning() const { return m_current.has_value(); }

    QCoro::Task<T> run(Starter start) {
        if (!m_current) {
            SharedResult<T> result;
            m_current = result;
            drive(std::move(start), result, m_generation);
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
    QCoro::Task<> drive(Starter start, SharedResult<T> result, std::shared_ptr<int> generation) {
        std::weak_ptr<int> alive = generation;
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

    void finishRun(const std::weak_ptr<int>& alive) {
        // The owner may be gone by the time a detached run completes.
        if (!alive.expired()) {
            m_current.reset();
        }
    }

    std::optional<SharedResult<T>> m_current;
    std::shared_ptr<int> m_generation = std::make_shared<int>(0);
};

} // namespace tavrimex
