/*
 * Spaces out unforced announcements by the time since the last stamped one; mayAnnounce() itself
 * stamps nothing, so the caller has to call stamp() for each announcement it lets through.
 */
#include "network/discovery/announcement_scheduler.h"

namespace tavrimex {

AnnouncementScheduler::AnnouncementScheduler(SteadyClock clock) : m_clock(std::move(clock)) {}

bool AnnouncementScheduler::mayAnnounce(bool exit, bool force) const {
    if (exit || force || !m_lastAnnouncement) {
        return true;
    }
    return m_clock() - *m_lastAnnouncement >= kMinSpacing;
}

void AnnouncementScheduler::stamp(bool exit) {
    if (!exit) {
        m_lastAnnouncement = m_clock();
    }
}

int AnnouncementScheduler::passCount(bool exit, bool burst) {
    return exit || !burst ? 1 : kBurstPasses;
}

} // namespace tavrimex
