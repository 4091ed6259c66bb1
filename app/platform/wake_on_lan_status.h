#pragma once

#include "tavrimex/channel_methods.h"

#include <QCoroTask>
#include <QString>
#include <QVariant>

#include <chrono>
#include <functional>

namespace tavrimex {

class HostChannel;

enum class WakeOnLanStatus { enabled, disabled, unsupported, unknown };
// Selects the explanation shown with a status.
enum class WakeOnLanStatusMessage { enabled, disabledWindows, disabledMac, unsupported, unknown };

struct WakeOnLanStatusResult {
    WakeOnLanStatus status = WakeOnLanStatus::unknown;
    WakeOnLanStatusMessage message = WakeOnLanStatusMessage::unknown;
    bool operator==(const WakeOnLanStatusResult&) const = default;
};

QString wakeOnLanStatusName(WakeOnLanStatus status);

// What the host's "getWakeOnLanStatus" answer means: a map whose "status" is "enabled" or
// "disabled"; anything else cannot be told apart from a broken host and reads as unknown.
WakeOnLanStatusResult wakeOnLanStatusFromAnswer(const QVariant& answer);

// One host call, so the query runs against a scripted host in tests.
using HostCallFn = std::function<QCoro::Task<QVariant>(ChannelMethod method, QVariant arguments)>;

inline constexpr std::chrono::milliseconds kWakeOnLanCheckFloor{1500};

// Asks the host whether the adapters wake on a magic packet. Never throws, and never
// answers sooner than `floor` after the call, so the settings page's checking state does
// not flicker past unread.
QCoro::Task<WakeOnLanStatusResult>
queryWakeOnLanStatus(HostCallFn call, std::chrono::milliseconds floor = kWakeOnLanCheckFloor);
QCoro::Task<WakeOnLanStatusResult> queryWakeOnLanStatus(HostChannel& host);

} // namespace tavrimex
