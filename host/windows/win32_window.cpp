/*
 * Creates a top-level window and routes its messages to the C++ object behind it. CreateTopLevel
 * passes the object to CreateWindowExW, StaticWindowProc stores it in the window's user data on
 * WM_NCCREATE, and later messages go from there to the virtual HandleMessage. The window class is
 * shared between instances through two static members, a live count and a registered flag.
 * OnWindowDestroyed runs from DestroyTopLevel and again from WM_DESTROY, so an override must
 * tolerate repeated calls.
 */
#include "win32_window.h"

#include "resource.h"
#include "tavrimex/engine_api.h"

namespace tavrimex::win {

namespace {

constexpr wchar_t kWindowClassName[] = L"TAVRIMEX-FDD89B20-AAD8-4496-9469-14516F655799";

// Scales the non-client area with the DPI on per-monitor (v1) systems; looked up at run time because
// older systems lack it.
void EnableFullDpiSupportIfAvailable(HWND window) {
    // GetModuleHandleW adds no reference to the module, so there is nothing to release afterwards.
    HMODULE user32 = GetModuleHandleW(L"User32.dll");
    if (user32 == nullptr) {
        return;
    }
    using EnableNonClientDpiScalingFn = BOOL(WINAPI*)(HWND);
    auto enable = reinterpret_cast<EnableNonClientDpiScalingFn>(
        reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable != nullptr) {
        enable(window);
    }
}

} // namespace

int Win32Window::s_liveInstances = 0;
bool Win32Window::s_classRegistered = false;

Win32Window::Win32Window() {
    ++s_liveInstances;
}

Win32Window::~Win32Window() {
    // Lowered first, so that DestroyTopLevel sees zero for the last instance. The derived part is
    // already gone at this point, so virtual calls resolve to the versions of this class and a
    // derived OnWindowDestroyed does not run from here.
    --s_liveInstances;
    DestroyTopLevel();
}

bool Win32Window::CreateTopLevel(const std::wstring& title, PointI origin, SizeI size) {
    // Lets one object create a window again after an earlier one. On first use this still calls
    // OnWindowDestroyed, before any window has existed.
    DestroyTopLevel();

    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!s_classRegistered) {
        WNDCLASSW windowClass{};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = StaticWindowProc;
        windowClass.cbClsExtra = 0;
        windowClass.cbWndExtra = 0;
        windowClass.hInstance = instance;
        windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_APP_ICON));
        windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        // Without a background brush Windows does not fill the client area before the content
        // draws.
        windowClass.hbrBackground = nullptr;
        windowClass.lpszMenuName = nullptr;
        windowClass.lpszClassName = kWindowClassName;
        RegisterClassW(&windowClass); // a failure shows up as CreateWindowExW failing
        s_classRegistered = true;
    }

    const POINT target{origin.x, origin.y};
    // An origin outside every monitor falls back to the nearest one, so there is a monitor to take
    // the DPI from.
    HMONITOR monitor = MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    const WindowBounds bounds = ScaleToDpi(origin, size, tvx_get_dpi_for_monitor(monitor));

    HWND window = CreateWindowExW(0, kWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW, bounds.origin.x,
                                  bounds.origin.y, bounds.size.width, bounds.size.height, nullptr, nullptr,
                                  instance, this);
    if (window == nullptr) {
        return false;
    }
    // When the hook returns false the caller gets false too, yet the window exists and stays until
    // it is destroyed.
    return OnWindowCreated();
}

void Win32Window::DestroyTopLevel() {
    OnWindowDestroyed();
    if (m_window != nullptr) {
        // DestroyWindow sends WM_DESTROY before it returns. Clearing the member first keeps code
        // that runs during that message from using or destroying the same handle again.
        HWND window = m_window;
        m_window = nullptr;
        DestroyWindow(window);
    }
    if (s_liveInstances == 0) {
        UnregisterClassIfUnused();
    }
}

void Win32Window::UnregisterClassIfUnused() {
    if (s_classRegistered) {
        UnregisterClassW(kWindowClassName, GetModuleHandleW(nullptr));
        s_classRegistered = false;
    }
}

RECT Win32Window::ClientArea() const {
    RECT rect{};
    GetClientRect(m_window, &rect);
    return rect;
}

void Win32Window::AttachChildView(HWND content) {
    m_childContent = content;
    // Reparented before the move, because the coordinates given to MoveWindow are meant relative
    // to the client area of the new parent.
    SetParent(content, m_window);
    const RECT frame = ClientArea();
    MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    SetFocus(content);
}

LRESULT CALLBACK Win32Window::StaticWindowProc(HWND window, UINT message, WPARAM wparam,
                                               LPARAM lparam) noexcept {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        auto* self = static_cast<Win32Window*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        EnableFullDpiSupportIfAvailable(window);
        // Set this early because CreateWindowExW sends further messages before it returns, and
        // their handlers may already need the handle, as ClientArea does.
        self->m_window = window;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    // Messages that arrive before WM_NCCREATE, such as WM_GETMINMAXINFO, find no object yet and
    // get the default handling.
    if (auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
        return self->HandleMessage(window, message, wparam, lparam);
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    switch (message) {
    case WM_DESTROY:
        m_window = nullptr;
        OnWindowDestroyed();
        if (s_liveInstances == 0) {
            UnregisterClassIfUnused();
        }
        if (m_quitWhenClosed) {
            PostQuitMessage(0);
        }
        return 0;
    case WM_DPICHANGED: {
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        // Takes over the rectangle Windows suggests for the new DPI. The resize in turn brings a
        // WM_SIZE, which refits the child content.
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_SIZE:
        if (m_childContent != nullptr) {
            const RECT frame = ClientArea();
            MoveWindow(m_childContent, frame.left, frame.top, frame.right - frame.left,
                       frame.bottom - frame.top, TRUE);
        }
        return 0;
    case WM_ACTIVATE:
        if (m_childContent != nullptr) {
            SetFocus(m_childContent);
        }
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

} // namespace tavrimex::win
