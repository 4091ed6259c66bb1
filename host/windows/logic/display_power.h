#pragma once

#include <cstdint>
#include <optional>

namespace tavrimex::win {

// The display state a power-setting notification reports, or nothing when it must not change the state:
// another power setting, less than four bytes of data, or a value other than off (0), on (1) and dimmed (2).
std::optional<bool> DisplayStateFromPowerSetting(bool isDisplaySetting, std::uint32_t dataLength,
                                                 std::uint32_t firstValue);

} // namespace tavrimex::win
