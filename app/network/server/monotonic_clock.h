#pragma once

#include <chrono>

namespace tavrimex {

// A clock that never jumps with the wall clock; rate limits and the power throttle run
// on it so that a changed system time neither frees nor blocks a peer.
class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    virtual std::chrono::microseconds now() const = 0;
};

// std::chrono::steady_clock.
class SteadyMonotonicClock : public MonotonicClock {
public:
    std::chrono::microseconds now() const override {
        return std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
};

} // namespace tavrimex
