/*
 * Decides where the window may open and turns its bounds into stored text and back. The functions
 * keep no state: the caller hands in the displays or stored values and gets a plain result. Text
 * made by encodeWindowDimensions is what readWindowDimensions accepts first, and its position can
 * then be tested with isOnAnyDisplay.
 */
#include "core/desktop/window_geometry.h"

#include "core/records/json_mapping.h"

#include <algorithm>
#include <cmath>

namespace tavrimex {

bool isOnAnyDisplay(const std::optional<WindowPoint>& point, const std::vector<DisplayInfo>& displays) {
    if (!point) {
        return false;
    }
    for (const DisplayInfo& d : displays) {
        const WindowPoint origin = d.visiblePosition.value_or(WindowPoint{0, 0});
        const WindowSize area = d.visibleSize.value_or(d.size);
        // The left and top edges count, the right and bottom ones do not: on a display 1920 wide
        // at x 0, a corner at 1919 is on it and one at 1920 is not.
        if (origin.x <= point->x && point->x < origin.x + area.width && origin.y <= point->y &&
            point->y < origin.y + area.height) {
            return true;
        }
    }
    return false;
}

WindowSize defaultWindowSize(const DisplayInfo& primary) {
    const WindowSize visible = primary.visibleSize.value_or(primary.size);
    // The minimum is applied last, so it wins over a small display: a visible area of 700 x 450
    // gives 700 x 500.
    return {std::max(kMinWindowWidth, std::min(visible.width, kPreferredWindowWidth)),
            std::max(kMinWindowHeight, std::min(visible.height, kPreferredWindowHeight))};
}

StoredWindowDimensions readWindowDimensions(const StoredWindowValues& stored) {
    if (stored.dimensionsJson) {
        try {
            const Json j = json::parse(stored.dimensionsJson->toUtf8());
            auto number = [&j](const char* key) -> std::optional<double> {
                if (!j.is_object()) {
                    return std::nullopt;
                }
                const auto it = j.find(key);
                if (it == j.end() || !it->is_number() || !std::isfinite(it->get<double>())) {
                    return std::nullopt;
                }
                return it->get<double>();
            };
            const auto x = number("x");
            const auto y = number("y");
            const auto w = number("width");
            const auto h = number("height");
            // All four or nothing: one missing or non-numeric member sends the whole read to the
            // single keys.
            if (x && y && w && h) {
                return {WindowSize{*w, *h}, WindowPoint{*x, *y}};
            }
        } catch (const MappingError&) {
            // Not JSON: fall through to the single keys.
        }
    }
    StoredWindowDimensions result;
    if (stored.width && stored.height) {
        result.size = WindowSize{*stored.width, *stored.height};
    }
    if (stored.posX && stored.posY) {
        result.position = WindowPoint{*stored.posX, *stored.posY};
    }
    return result;
}

QString encodeWindowDimensions(const WindowPoint& position, const WindowSize& size) {
    auto number = [](double v) {
        // Seventeen significant digits bring the same double back when read. The format drops
        // trailing zeros, so 820 comes out as "820" and gets ".0" below, while 120.5 stays as it
        // is.
        QString text = QString::number(v, 'g', 17);
        if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) &&
            !text.contains(QLatin1Char('n'))) {
            text += QLatin1String(".0");
        }
        return text;
    };
    return QStringLiteral("{\"x\":%1,\"y\":%2,\"width\":%3,\"height\":%4}")
        .arg(number(position.x), number(position.y), number(size.width), number(size.height));
}

} // namespace tavrimex
