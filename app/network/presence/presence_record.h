#pragma once

#include "core/records/power_action.h"

#include <chrono>
#include <optional>

namespace tavrimex {

using PresenceTime = std::chrono::steady_clock::time_point;

// Where a sighting of a peer came from.
enum class PresenceSource { mdns, udp };

// The registry's bookkeeping of one fingerprint: sightings, heartbeats, expectations.
struct PresenceRecord {
    std::optional<PresenceTime> lastContact;
    std::optional<PresenceTime> udpSeenAt;
    std::optional<PresenceTime> mdnsSeenAt;
    std::optional<PresenceTime> lastHeartbeat;
    std::optional<PresenceTime> expectedOfflineUntil;
    std::optional<PowerAction> expectedAction;
    int failedHeartbeats = 0;

    bool operator==(const PresenceRecord&) const = default;
};

// The time rules of presence.
namespace presence {
inline constexpr std::chrono::seconds kSightingWindow{300};
inline constexpr std::chrono::seconds kSilenceLimit{600};
inline constexpr std::chrono::seconds kSeenHeartbeatInterval{180};
inline constexpr std::chrono::seconds kUnseenHeartbeatInterval{30};
inline constexpr std::chrono::seconds kExpectedOfflineWindow{45};
inline constexpr std::chrono::seconds kRecordPruneSpacing{30};
inline constexpr int kMissesWhenSeen = 2;
inline constexpr int kMissesOtherwise = 1;
} // namespace presence

// The later of the two sightings; either may be absent.
std::optional<PresenceTime> latestSighting(const PresenceRecord& record);

// The latest sighting exists and is at most 300 s old.
bool seenRecently(const PresenceRecord& record, PresenceTime now);

// The pending going-away action; an expired mark is cleared (the deadline itself still counts).
std::optional<PowerAction> expectedOfflineAction(PresenceRecord& record, PresenceTime now);

// Whether a going-away command takes the peer off the network.
bool takesPeerOffline(PowerAction action);

} // namespace tavrimex
