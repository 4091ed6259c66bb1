#pragma once

#include "core/records/power_action.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>

// This computer's power as a peer's request uses it: the host's power actions and
// keep-awake. LocalPowerExecutor and KeepAwakeNotifier implement these; the server's power
// routes take them as ports, so a request goes from the route to the host call directly.

namespace tavrimex {

// The keep-awake durations, in whole seconds, that a peer may ask for and that this
// computer runs (a shorter or longer one is clamped to them).
inline constexpr std::int64_t kKeepAwakeMinSeconds = 60;
inline constexpr std::int64_t kKeepAwakeMaxSeconds = 86400;

// The host cannot perform this action on this platform (not supported / not implemented);
// the server answers 501 for it.
class PowerActionUnsupported : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The host's power actions on this computer.
class LocalPower {
public:
    virtual ~LocalPower() = default;
    // "isDisplayOn": true, false or nothing; a channel error throws.
    virtual QCoro::Task<std::optional<bool>> queryDisplayOn() = 0;
    // The action's host method; throws PowerActionUnsupported when the host has none, and
    // the host's error otherwise.
    virtual QCoro::Task<> executeLocalPowerAction(PowerAction action) = 0;
};

struct KeepAwakeStatus {
    // The end of the running keep-awake in ms since the epoch; nothing when none runs.
    std::optional<std::int64_t> endsAtMs;
};

// Keep-awake as a peer controls it.
class KeepAwakeControl {
public:
    virtual ~KeepAwakeControl() = default;
    virtual KeepAwakeStatus status() const = 0;
    // startKeepAwake for the requester; throws PowerActionUnsupported or any other error.
    virtual QCoro::Task<> start(std::int64_t seconds, QString requester) = 0;
    // stopKeepAwake; false when none was active. Throws on failure.
    virtual QCoro::Task<bool> stop() = 0;
    // Before a going-away action: ends a running keep-awake and records it; nothing when
    // none runs. Throws when the host would not let go of it.
    virtual QCoro::Task<> stopBeforePowerAction(PowerAction action) = 0;
};

} // namespace tavrimex
