#pragma once

#include "core/async/steady_clock.h"

#include <chrono>
#include <optional>

namespace tavrimex {

// The time rules of UDP announcements: unforced announcements go out at least 10 s apart,
// a burst is 3 passes 120 ms apart, and exit announcements are never held back or counted.
class AnnouncementScheduler {
public:
    static constexpr std::chrono::seconds kMinSpacing{10};
    static constexpr int kBurstPasses = 3;
    static constexpr std::chrono::milliseconds kPassGap{120};

    explicit AnnouncementScheduler(SteadyClock clock = systemSteadyClock());

    // Whether an announcement may start now. An unforced one is held back while less than
    // kMinSpacing has passed since the last stamped one (at exactly 10 s it goes out).
    bool mayAnnounce(bool exit, bool force) const;

    // Notes now as the time of the last announcement; exit announcements do not count.
    void stamp(bool exit);

    // 1 for an exit announcement or without burst, kBurstPasses otherwise.
    static int passCount(bool exit, bool burst);

private:
    SteadyClock m_clock;
    std::optional<std::chrono::steady_clock::time_point> m_lastAnnouncement;
};

} // namespace tavrimex
