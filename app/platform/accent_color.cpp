/*
 * Packs three colour fractions into one opaque ARGB value, or gives none if a channel is out of
 * range.
 */
#include "platform/accent_color.h"

#include <cmath>

namespace tavrimex {

std::optional<quint32> accentFromRgbDoubles(double r, double g, double b) {
    auto channel = [](double v) -> std::optional<quint32> {
        // NaN passes both range comparisons, so it needs the separate finiteness test.
        if (!std::isfinite(v) || v < 0.0 || v > 1.0) {
            return std::nullopt;
        }
        return quint32(std::lround(v * 255.0));
    };
    const auto cr = channel(r);
    const auto cg = channel(g);
    const auto cb = channel(b);
    if (!cr || !cg || !cb) {
        return std::nullopt;
    }
    // Channels 1.0, 0.5 and 0.0 become 255, 128 and 0, giving 0xFFFF8000.
    return 0xFF000000u | (*cr << 16) | (*cg << 8) | *cb;
}

} // namespace tavrimex
