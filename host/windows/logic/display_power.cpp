/*
 * Reduces a power notification to on, off or no change, without touching any state itself.
 */
#include "display_power.h"

namespace tavrimex::win {

std::optional<bool> DisplayStateFromPowerSetting(bool isDisplaySetting, std::uint32_t dataLength,
                                                 std::uint32_t firstValue) {
    if (!isDisplaySetting || dataLength < sizeof(std::uint32_t)) {
        return std::nullopt;
    }
    switch (firstValue) {
    case 0:
        return false;
    case 1: // on
    case 2: // dimmed still shows the screen
        return true;
    default:
        // An unknown value must not be guessed as on or off.
        return std::nullopt;
    }
}

} // namespace tavrimex::win
