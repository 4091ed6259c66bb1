#pragma once

#include <cstdint>

namespace tavrimex::win {

struct PointI {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const PointI&) const = default;
};

struct SizeI {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const SizeI&) const = default;
};

// Edges as Windows reports them: right and bottom are exclusive.
struct RectI {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool operator==(const RectI&) const = default;
};

struct WindowBounds {
    PointI origin;
    SizeI size;
    bool operator==(const WindowBounds&) const = default;
};

inline constexpr unsigned kBaseDpi = 96;

// Logical (96 DPI) origin and size scaled to a monitor's DPI, each truncated toward zero.
WindowBounds ScaleToDpi(PointI logicalOrigin, SizeI logicalSize, unsigned dpi);

// Top-left corner that centres the window in the work area, keeping its size; integer halves truncate
// toward zero.
PointI CenteredPosition(RectI window, RectI workArea);

} // namespace tavrimex::win
