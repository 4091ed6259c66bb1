#pragma once

#include <chrono>
#include <functional>
#include <utility>

namespace tavrimex {

// The one clock of every time rule that must not jump with the wall clock: presence,
// announcement spacing, interface caches, rate limits and the power throttle. A changed
// system time neither frees nor blocks anything. Tests inject their own function.
using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

inline SteadyClock systemSteadyClock() {
    return [] { return std::chrono::steady_clock::now(); };
}

// A steady clock held by reference, for the server's rate limits, power throttle and
// pairing deadlines, which count in microseconds since the clock's epoch. It reads the
// same SteadyClock as everything else; tests pass their own function.
class MonotonicClock {
public:
    explicit MonotonicClock(SteadyClock clock = systemSteadyClock()) : m_clock(std::move(clock)) {}

    std::chrono::microseconds now() const {
        return std::chrono::duration_cast<std::chrono::microseconds>(m_clock().time_since_epoch());
    }

private:
    SteadyClock m_clock;
};

} // namespace tavrimex
