#pragma once

namespace tavrimex::host {

// A rectangle with exclusive right and bottom edges, as window managers and Win32 report them.
struct EdgeRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct Position {
    int x = 0;
    int y = 0;
    bool operator==(const Position&) const = default;
};

// Top-left corner that centres the window in the work area, keeping its size: integer
// arithmetic, division truncating toward zero (work 0..1920 x 0..1040, window 820 x 680 -> 550, 180).
Position centeredPosition(const EdgeRect& window, const EdgeRect& workArea);

// What the host can tell about its window for isAppWindowOnTop.
struct WindowFacts {
    bool exists = false;
    bool visible = false;
    bool minimized = false;
    bool active = false; // holds the keyboard focus among the desktop's windows
};

// Whether the app window is the top window. Qt cannot walk other processes' windows in z-order,
// so on Linux the window that holds the focus stands for the top of the z-order: a visible,
// non-minimized, active window is on top; anything else is not.
bool isAppWindowOnTop(const WindowFacts& facts);

} // namespace tavrimex::host
