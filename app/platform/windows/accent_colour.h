#pragma once

#include <cstdint>
#include <optional>

namespace tavrimex::win {

// DWM's colorization colour is 0xAARRGGBB with the alpha of the glass effect; the accent colour is
// the same colour, opaque.
std::uint32_t AccentFromColorization(std::uint32_t colorization);

#ifdef _WIN32
// The system accent colour from DWM, or none when DWM gives none.
std::optional<std::uint32_t> ReadAccentColour();
#endif

} // namespace tavrimex::win
