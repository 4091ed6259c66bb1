/*
 * Reads the colorization colour from DWM and makes it opaque; the call's blend flag is received
 * but not used.
 */
#include "accent_colour.h"

#include <windows.h>

#include <dwmapi.h>

namespace tavrimex::win {

std::optional<std::uint32_t> ReadAccentColour() {
    DWORD colorization = 0;
    BOOL opaque = FALSE;
    if (FAILED(DwmGetColorizationColor(&colorization, &opaque))) {
        return std::nullopt;
    }
    return AccentFromColorization(colorization);
}

} // namespace tavrimex::win
