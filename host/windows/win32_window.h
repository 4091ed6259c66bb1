#pragma once

#include <windows.h>

#include <string>

#include "window_geometry.h"

namespace tavrimex::win {

// Base of the host's top-level window: owns the HWND, scales the logical creation bounds to the
// monitor's DPI, keeps the child content window filling the client area and ends the message loop
// when the window is destroyed and quit-when-closed is set.
class Win32Window {
public:
    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Origin and size are in logical (96 DPI) pixels. Creates the window hidden; true when it exists and
    // OnWindowCreated succeeded.
    bool CreateTopLevel(const std::wstring& title, PointI origin, SizeI size);
    void DestroyTopLevel();

    HWND WindowHandle() const { return m_window; }
    RECT ClientArea() const;
    void AttachChildView(HWND content);
    void SetQuitWhenClosed(bool quitWhenClosed) { m_quitWhenClosed = quitWhenClosed; }

    static LRESULT CALLBACK StaticWindowProc(HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam) noexcept;

protected:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    virtual bool OnWindowCreated() { return true; }
    virtual void OnWindowDestroyed() {}

private:
    static void UnregisterClassIfUnused();

    bool m_quitWhenClosed = false;
    HWND m_window = nullptr;
    HWND m_childContent = nullptr;

    static int s_liveInstances;
    static bool s_classRegistered;
};

} // namespace tavrimex::win
