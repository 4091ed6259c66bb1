#include "window_geometry.h"

namespace tavrimex::win {

namespace {

std::int32_t scaled(std::int32_t logical, double scale) {
    return static_cast<std::int32_t>(logical * scale);
}

// Halves in 64 bits so that extreme rectangles cannot overflow; for every real screen rectangle the result
// equals the 32-bit arithmetic.
std::int32_t centred(std::int32_t workStart, std::int32_t workEnd, std::int32_t start, std::int32_t end) {
    const std::int64_t sum = std::int64_t(workStart) + workEnd - (std::int64_t(end) - start);
    return static_cast<std::int32_t>(sum / 2);
}

} // namespace

WindowBounds ScaleToDpi(PointI logicalOrigin, SizeI logicalSize, unsigned dpi) {
    const double scale = dpi / double(kBaseDpi);
    return {{scaled(logicalOrigin.x, scale), scaled(logicalOrigin.y, scale)},
            {scaled(logicalSize.width, scale), scaled(logicalSize.height, scale)}};
}

PointI CenteredPosition(RectI window, RectI workArea) {
    return {centred(workArea.left, workArea.right, window.left, window.right),
            centred(workArea.top, workArea.bottom, window.top, window.bottom)};
}

} // namespace tavrimex::win
