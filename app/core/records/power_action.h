#pragma once

#include <QString>

#include <array>
#include <optional>

namespace tavrimex {

// The ten power actions in index order; the index is also the permission bit's shift.
enum class PowerAction {
    wake,
    sleep,
    lock,
    displayOn,
    displayOff,
    restart,
    shutdown,
    logout,
    keepAwake,
    keepAwakeStop,
};

inline constexpr std::array<PowerAction, 10> kAllPowerActions = {
    PowerAction::wake,       PowerAction::sleep,         PowerAction::lock,     PowerAction::displayOn,
    PowerAction::displayOff, PowerAction::restart,       PowerAction::shutdown, PowerAction::logout,
    PowerAction::keepAwake,  PowerAction::keepAwakeStop,
};

// Every action but wake: 1022, not 1023.
inline constexpr int kDefaultAllowedActions = 0x3FE;

constexpr int powerActionIndex(PowerAction action) {
    return static_cast<int>(action);
}
constexpr int permissionBit(PowerAction action) {
    return 1 << powerActionIndex(action);
}
constexpr bool isActionAllowed(int mask, PowerAction action) {
    return (mask & permissionBit(action)) != 0;
}

// OR of the permission bits of every action except wake.
constexpr int defaultAllowedActions() {
    int mask = 0;
    for (PowerAction a : kAllPowerActions) {
        if (a != PowerAction::wake) {
            mask |= permissionBit(a);
        }
    }
    return mask;
}
static_assert(defaultAllowedActions() == kDefaultAllowedActions);

// Sleep, restart, shutdown and logout: the target is expected to leave the network.
constexpr bool isGoingAway(PowerAction action) {
    return action == PowerAction::sleep || action == PowerAction::restart ||
           action == PowerAction::shutdown || action == PowerAction::logout;
}

// The value name used in JSON bodies and stored records ("displayOn").
QString powerActionName(PowerAction action);
// The kebab-case name used in route paths and log lines ("display-on").
QString powerActionWireName(PowerAction action);
// Exact, case-sensitive lookups; no match gives nullopt.
std::optional<PowerAction> powerActionFromName(const QString& name);
std::optional<PowerAction> powerActionFromWireName(const QString& wireName);

} // namespace tavrimex
