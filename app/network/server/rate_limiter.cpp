#include "network/server/rate_limiter.h"

#include <algorithm>

namespace tavrimex {

RateLimiter::RateLimiter(int capacity, const MonotonicClock& clock, std::chrono::microseconds window)
    : m_capacity(capacity), m_clock(clock), m_window(window) {}

RateLimiter::Bucket RateLimiter::refilled(const Bucket& bucket, std::chrono::microseconds now) const {
    const long long add = (long long)m_capacity * (now - bucket.lastRefill).count() / m_window.count();
    if (add <= 0) {
        // Time keeps accruing until a whole token is due.
        return bucket;
    }
    return Bucket{int(std::clamp<long long>(bucket.tokens + add, 0, m_capacity)), now};
}

bool RateLimiter::takeToken(const QString& key) {
    const auto now = m_clock.now();
    // Buckets idle for two windows are full again anyway; dropping them bounds the map.
    for (auto it = m_buckets.begin(); it != m_buckets.end();) {
        it = now - it->second.lastRefill > 2 * m_window ? m_buckets.erase(it) : std::next(it);
    }
    auto it = m_buckets.find(key);
    Bucket bucket = it == m_buckets.end() ? Bucket{m_capacity, now} : refilled(it->second, now);
    if (bucket.tokens < 1) {
        m_buckets[key] = bucket;
        return false;
    }
    m_buckets[key] = Bucket{bucket.tokens - 1, bucket.lastRefill};
    return true;
}

} // namespace tavrimex
