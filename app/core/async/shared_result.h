#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace tavrimex {

namespace detail {

template <typename T> struct SharedResultState {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    std::vector<std::coroutine_handle<>> waiters;
};

template <> struct SharedResultState<void> {
    std::exception_ptr error;
    bool done = false;
    std::vector<std::coroutine_handle<>> waiters;
};

} // namespace detail

// A result that any number of coroutines can await, completed once by its producer.
// A QCoro::Task can be awaited only once; this is how later callers join a running
// operation. Copies share one state.
template <typename T = void> class SharedResult {
public:
    SharedResult() : m_state(std::make_shared<detail::SharedResultState<T>>()) {}

    bool isDone() const { return m_state->done; }

    template <typename U = T>
    requires(!std::is_void_v<U>) void setValue(U value) {
        if (m_state->done) {
            return;
        }
        m_state->value.emplace(std::move(value));
        finish();
    }

    template <typename U = T>
    requires std::is_void_v<U>
    void setValue() {
        if (m_state->done) {
            return;
        }
        finish();
    }

    void setError(std::exception_ptr error) {
        if (m_state->done) {
            return;
        }
        m_state->error = std::move(error);
        finish();
    }

    auto operator co_await() const noexcept {
        struct Awaiter {
            std::shared_ptr<detail::SharedResultState<T>> state;
            bool await_ready() const noexcept { return state->done; }
            void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
            T await_resume() {
                if (state->error) {
                    std::rethrow_exception(state->error);
                }
                if constexpr (!std::is_void_v<T>) {
                    return *state->value;
                }
            }
        };
        return Awaiter{m_state};
    }

private:
    void finish() {
        m_state->done = true;
        // Keep the state alive while waiters run: one of them may drop the last copy.
        auto state = m_state;
        auto waiters = std::exchange(state->waiters, {});
        for (auto handle : waiters) {
            handle.resume();
        }
    }

    std::shared_ptr<detail::SharedResultState<T>> m_state;
};

} // namespace tavrimex
