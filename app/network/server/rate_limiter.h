#pragma once

#include "core/async/steady_clock.h"

#include <QString>

#include <chrono>
#include <map>

namespace tavrimex {

// A token bucket per key (the remote address): a fresh key may send a burst of
// `capacity` requests, and `capacity` tokens refill per window, whole tokens only.
class RateLimiter {
public:
    struct Bucket {
        int tokens = 0;
        std::chrono::microseconds lastRefill{0};
    };

    RateLimiter(int capacity, const MonotonicClock& clock,
                std::chrono::microseconds window = std::chrono::seconds(60));

    // True when the request may proceed; spends one token.
    bool takeToken(const QString& key);
    int capacity() const { return m_capacity; }
    std::size_t bucketCount() const { return m_buckets.size(); }

private:
    Bucket refilled(const Bucket& bucket, std::chrono::microseconds now) const;

    int m_capacity;
    const MonotonicClock& m_clock;
    std::chrono::microseconds m_window;
    std::map<QString, Bucket> m_buckets;
};

} // namespace tavrimex
