/*
 * Translates power actions to and from their two spellings, one for JSON and stored records, one
 * for routes and log lines. Both directions read a single table, so a spelling written out is
 * found again by the matching lookup.
 */
#include "core/records/power_action.h"

namespace tavrimex {

namespace {

struct ActionNames {
    const char* name;
    const char* wire;
};

// Rows must keep the enum's order, since position alone ties a row to its action: displayOn has
// index 3 and so reads the fourth row.
constexpr std::array<ActionNames, 10> kNames = {{
    {"wake", "wake"},
    {"sleep", "sleep"},
    {"lock", "lock"},
    {"displayOn", "display-on"},
    {"displayOff", "display-off"},
    {"restart", "restart"},
    {"shutdown", "shutdown"},
    {"logout", "logout"},
    {"keepAwake", "keep-awake"},
    {"keepAwakeStop", "keep-awake-stop"},
}};

} // namespace

QString powerActionName(PowerAction action) {
    return QString::fromLatin1(kNames[size_t(powerActionIndex(action))].name);
}

QString powerActionWireName(PowerAction action) {
    return QString::fromLatin1(kNames[size_t(powerActionIndex(action))].wire);
}

std::optional<PowerAction> powerActionFromName(const QString& name) {
    for (PowerAction a : kAllPowerActions) {
        if (name == QLatin1String(kNames[size_t(powerActionIndex(a))].name)) {
            return a;
        }
    }
    return std::nullopt;
}

std::optional<PowerAction> powerActionFromWireName(const QString& wireName) {
    for (PowerAction a : kAllPowerActions) {
        if (wireName == QLatin1String(kNames[size_t(powerActionIndex(a))].wire)) {
            return a;
        }
    }
    return std::nullopt;
}

} // namespace tavrimex
