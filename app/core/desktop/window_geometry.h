#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace tavrimex {

inline constexpr double kMinWindowWidth = 400;
inline constexpr double kMinWindowHeight = 500;
inline constexpr double kPreferredWindowWidth = 820;
inline constexpr double kPreferredWindowHeight = 680;

struct WindowPoint {
    double x = 0;
    double y = 0;
    bool operator==(const WindowPoint&) const = default;
};

struct WindowSize {
    double width = 0;
    double height = 0;
    bool operator==(const WindowSize&) const = default;
};

struct WindowBounds {
    WindowPoint position;
    WindowSize size;
    bool operator==(const WindowBounds&) const = default;
};

// One display as the screen facility lists it; the visible area leaves out task bars.
struct DisplayInfo {
    WindowSize size;
    std::optional<WindowPoint> visiblePosition;
    std::optional<WindowSize> visibleSize;
};

// Only the window's top-left corner is tested: it lies in some display's visible area.
bool isOnAnyDisplay(const std::optional<WindowPoint>& point, const std::vector<DisplayInfo>& displays);

// 820 x 680 where the primary display's visible area allows it, never below 400 x 500.
WindowSize defaultWindowSize(const DisplayInfo& primary);

// What the store holds of the window's last bounds.
struct StoredWindowValues {
    std::optional<QString> dimensionsJson; // "window_dimensions"
    std::optional<double> posX;            // fallback keys, read but never written
    std::optional<double> posY;
    std::optional<double> width;
    std::optional<double> height;
};

struct StoredWindowDimensions {
    std::optional<WindowSize> size;
    std::optional<WindowPoint> position;
    bool operator==(const StoredWindowDimensions&) const = default;
};

// The JSON text wins when it is an object with four numbers; otherwise the fallback keys,
// a size only with both width and height and a position only with both x and y.
StoredWindowDimensions readWindowDimensions(const StoredWindowValues& stored);

// {"x": 120.0, "y": 40.0, "width": 820.0, "height": 680.0}, numbers with a decimal point.
QString encodeWindowDimensions(const WindowPoint& position, const WindowSize& size);

} // namespace tavrimex
