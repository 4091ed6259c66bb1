#pragma once

#include <chrono>
#include <functional>

namespace tavrimex {

// The one clock of every time rule that must not jump with the wall clock: presence,
// announcement spacing, interface caches, rate limits and the power throttle. A changed
// system time neither frees nor blocks anything. Tests inject their own function.
using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

inline SteadyClock systemSteadyClock() {
    return [] { return std::chrono::steady_clock::now(); };
}

} // namespace tavrimex
