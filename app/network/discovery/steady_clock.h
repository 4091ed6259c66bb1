#pragma once

#include <chrono>
#include <functional>

namespace tavrimex {

// The clock that discovery's time rules read; tests inject their own.
using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

inline SteadyClock systemSteadyClock() {
    return [] { return std::chrono::steady_clock::now(); };
}

} // namespace tavrimex
