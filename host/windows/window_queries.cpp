/*
 * Answers questions about a window from live Win32 state and centres it on the primary screen. For
 * the on-top query, IsAppWindowOnTop walks the top-level windows from front to back, FactsOf
 * gathers what is known about each one, and ClassifyTopLevelWindow decides whether the walk ends
 * there or goes on.
 */
#include "window_queries.h"

#include <dwmapi.h>

#include "wide_text.h"
#include "window_geometry.h"
#include "z_order.h"

namespace tavrimex::win {

namespace {

constexpr DWORD kDwmCloakedAttribute = 14; // DWMWA_CLOAKED
constexpr int kClassNameCapacity = 256;

RectI ToRect(const RECT& rect) {
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// The class name in the result is a view into the caller's buffer, so it holds only until the next
// call with that buffer.
TopLevelWindowFacts FactsOf(HWND window, HWND appRoot, DWORD appProcess,
                            wchar_t (&className)[kClassNameCapacity]) {
    TopLevelWindowFacts facts;
    facts.isAppRoot = window == appRoot;
    // For the app's own root the remaining facts keep their defaults and say nothing about the
    // window.
    if (facts.isAppRoot) {
        return facts;
    }
    facts.isWindow = IsWindow(window) != 0;
    facts.visible = IsWindowVisible(window) != 0;
    facts.minimized = IsIconic(window) != 0;
    facts.cloaked = IsWindowCloaked(window);
    const int length = GetClassNameW(window, className, kClassNameCapacity);
    // GetClassNameW returns 0 on failure, which leaves an empty name instead of the one from the
    // previous window.
    className[length > 0 ? length : 0] = L'\0';
    facts.className = AsUtf16(className);
    facts.isOwnRoot = GetAncestor(window, GA_ROOT) == window;
    facts.toolWindow = (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0;
    // Stays all zero when GetWindowRect fails, so such a window counts as empty as well as unread.
    RECT rect{};
    facts.rectRead = GetWindowRect(window, &rect) != 0;
    facts.rectEmpty = IsRectEmpty(&rect) != 0;
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    facts.sameProcess = process == appProcess;
    return facts;
}

} // namespace

bool CenterWindow(HWND window) {
    RECT frame{};
    if (window == nullptr || !GetWindowRect(window, &frame)) {
        return false;
    }
    RECT work{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
        // The fallback is the whole primary screen, including the part the taskbar covers.
        work = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
    const PointI position = CenteredPosition(ToRect(frame), ToRect(work));
    SetWindowPos(window, nullptr, position.x, position.y, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    return true;
}

bool IsWindowCloaked(HWND window) {
    DWORD cloaked = 0;
    const HRESULT result = DwmGetWindowAttribute(window, kDwmCloakedAttribute, &cloaked, sizeof cloaked);
    // A failed query counts as not cloaked, so the other facts decide.
    return SUCCEEDED(result) && cloaked != 0;
}

bool IsAppWindowOnTop(HWND ownWindow) {
    if (!AppWindowCanBeOnTop(IsWindow(ownWindow) != 0, IsWindowVisible(ownWindow) != 0,
                             IsIconic(ownWindow) != 0, IsWindowCloaked(ownWindow))) {
        return false;
    }
    HWND root = GetAncestor(ownWindow, GA_ROOT);
    DWORD appProcess = 0;
    GetWindowThreadProcessId(root, &appProcess);

    wchar_t className[kClassNameCapacity];
    // The first window that is not skipped settles the answer; if all are skipped, the result is
    // false.
    for (HWND window = GetTopWindow(nullptr); window != nullptr; window = GetWindow(window, GW_HWNDNEXT)) {
        switch (ClassifyTopLevelWindow(FactsOf(window, root, appProcess, className))) {
        case ZOrderStep::AppOnTop:
            return true;
        case ZOrderStep::OtherOnTop:
            return false;
        case ZOrderStep::Skip:
            break;
        }
    }
    return false;
}

} // namespace tavrimex::win
