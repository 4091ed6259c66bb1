/*
 * Window arithmetic and state tests on plain values, with no desktop calls: centring halves the
 * leftover space per axis, and the top test needs all four flags right.
 */
#include "window_logic.h"

namespace tavrimex::host {

Position centeredPosition(const EdgeRect& window, const EdgeRect& workArea) {
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    return {(workArea.left + workArea.right - width) / 2, (workArea.top + workArea.bottom - height) / 2};
}

bool isAppWindowOnTop(const WindowFacts& facts) {
    return facts.exists && facts.visible && !facts.minimized && facts.active;
}

} // namespace tavrimex::host
