/*
 * Answers time questions about one peer's record from times the caller passes in, without reading
 * a clock. Only expectedOfflineAction changes the record.
 */
#include "network/presence/presence_record.h"

namespace tavrimex {

std::optional<PresenceTime> latestSighting(const PresenceRecord& record) {
    if (record.udpSeenAt && record.mdnsSeenAt) {
        return std::max(*record.udpSeenAt, *record.mdnsSeenAt);
    }
    // At most one sighting is set here; with neither, the result is none.
    return record.udpSeenAt ? record.udpSeenAt : record.mdnsSeenAt;
}

bool seenRecently(const PresenceRecord& record, PresenceTime now) {
    const auto latest = latestSighting(record);
    // The limit is inclusive: a sighting at 100 s is recent at 400 s but not at 401 s.
    return latest && now - *latest <= presence::kSightingWindow;
}

std::optional<PowerAction> expectedOfflineAction(PresenceRecord& record, PresenceTime now) {
    if (!record.expectedOfflineUntil) {
        return std::nullopt;
    }
    if (now > *record.expectedOfflineUntil) {
        // Deadline and action are cleared together, so no action outlives its window.
        record.expectedOfflineUntil.reset();
        record.expectedAction.reset();
        return std::nullopt;
    }
    return record.expectedAction;
}

bool takesPeerOffline(PowerAction action) {
    return action == PowerAction::sleep || action == PowerAction::restart ||
           action == PowerAction::shutdown || action == PowerAction::logout;
}

} // namespace tavrimex
