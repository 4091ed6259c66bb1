#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace tavrimex {

// How an awaited task ended, apart from its value: settle() below gives one.
class SettledFailure {
public:
    bool ok() const { return !m_failure; }
    bool failed() const { return bool(m_failure); }
    const std::exception_ptr& failure() const { return m_failure; }

    // True when the task failed with an E (or a type derived from it).
    template <typename E> bool is() const {
        if (!m_failure) {
            return false;
        }
        try {
            std::rethrow_exception(m_failure);
        } catch (const E&) {
            return true;
        } catch (...) {
            return false;
        }
    }

    // Passes the failure on; returns when the task succeeded.
    void rethrow() const {
        if (m_failure) {
            std::rethrow_exception(m_failure);
        }
    }

protected:
    SettledFailure() = default;
    explicit SettledFailure(std::exception_ptr failure) : m_failure(std::move(failure)) {}

private:
    std::exception_ptr m_failure;
};

// What an awaited task came to: its value, or the exception it ended with. A coroutine that
// must go on after a failure (leave a busy state, check it is still wanted, record or log
// the failure, then maybe pass it on) cannot co_await inside a catch block; it awaits
// settle(task) instead and reads the outcome on the next line.
template <typename T = void> class Settled : public SettledFailure {
public:
    explicit Settled(T value) : m_value(std::move(value)) {}
    explicit Settled(std::exception_ptr failure) : SettledFailure(std::move(failure)) {}

    // The task's value: only after ok() (or rethrow()) said it has one.
    T& value() & { return *m_value; }
    const T& value() const& { return *m_value; }
    T&& value() && { return std::move(*m_value); }

private:
    std::optional<T> m_value;
};

template <> class Settled<void> : public SettledFailure {
public:
    Settled() = default;
    explicit Settled(std::exception_ptr failure) : SettledFailure(std::move(failure)) {}
};

// Awaits task to its end and hands back how it ended; never throws what the task threw.
// One parameter and no default: see the GCC 12 coroutine rules in the README (Developing).
template <typename T> QCoro::Task<Settled<T>> settle(QCoro::Task<T> task) {
    std::exception_ptr failure;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
        } else {
            T value = co_await task;
            co_return Settled<T>(std::move(value));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if constexpr (std::is_void_v<T>) {
        if (!failure) {
            co_return Settled<T>();
        }
    }
    co_return Settled<T>(std::move(failure));
}

} // namespace tavrimex
