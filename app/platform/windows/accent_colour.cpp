/*
 * Forces the alpha byte to full: 0xC4123456 becomes 0xFF123456.
 */
#include "accent_colour.h"

namespace tavrimex::win {

std::uint32_t AccentFromColorization(std::uint32_t colorization) {
    return 0xFF000000u | (colorization & 0x00FFFFFFu);
}

} // namespace tavrimex::win
