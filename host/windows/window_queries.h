#pragma once

#include <windows.h>

namespace tavrimex::win {

// Moves the window, keeping size and z-order, to the centre of the primary work area. False when there
// is no window or its rectangle cannot be read; the move's own result does not count.
bool CenterWindow(HWND window);

// Whether the app window is the topmost window that the user actually sees (taskbar, desktop, tool
// windows and hidden or cloaked windows do not count); a window of the app's own process counts as the app.
bool IsAppWindowOnTop(HWND ownWindow);

// Cloaked windows (other virtual desktops, suspended store apps) are invisible although WS_VISIBLE.
bool IsWindowCloaked(HWND window);

} // namespace tavrimex::win
