#pragma once

namespace tavrimex {

// Probes in flight per runner. Desktops take a wider fan-out than other platforms.
inline constexpr int kHeartbeatConcurrencyDesktop = 8;
inline constexpr int kHeartbeatConcurrencyOther = 4;
inline constexpr int kScanConcurrencyDesktop = 85;
inline constexpr int kScanConcurrencyOther = 64;
// Probes in flight that parallel subnet sweeps share between them.
inline constexpr int kParallelSweepBudget = 256;

inline int heartbeatConcurrency(bool desktop) {
    return desktop ? kHeartbeatConcurrencyDesktop : kHeartbeatConcurrencyOther;
}

inline int scanConcurrency(bool desktop) {
    return desktop ? kScanConcurrencyDesktop : kScanConcurrencyOther;
}

// The width of each of `subnets` sweeps that run at once on a desktop:
// min(85, max(1, 256 / subnets)).
inline int parallelSweepWidth(int subnets) {
    const int share = subnets > 0 ? kParallelSweepBudget / subnets : kParallelSweepBudget;
    const int atLeastOne = share < 1 ? 1 : share;
    return atLeastOne > kScanConcurrencyDesktop ? kScanConcurrencyDesktop : atLeastOne;
}

} // namespace tavrimex
