#include "platform/accent_color.h"

#include <windows.h>

#include <dwmapi.h>

namespace tavrimex {

QCoro::Task<std::optional<quint32>> readSystemAccentColor() {
    DWORD color = 0;
    BOOL opaque = FALSE;
    if (FAILED(DwmGetColorizationColor(&color, &opaque))) {
        co_return std::nullopt;
    }
    co_return quint32(0xFF000000u | (color & 0x00FFFFFFu));
}

} // namespace tavrimex
