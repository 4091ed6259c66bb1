// Start-up values, the window, its resources, centring and the z-order query.
#include <algorithm>
#include <vector>

#include "suite.h"

namespace test_engine {

namespace {

using tavrimex::codec::EncodableValue;
using tavrimex::codec::MethodAnswer;

// Compared element by element and in order with the registrars the engine recorded, so adding,
// dropping or reordering a plug-in in the host means changing this list too.
const char* const kExpectedPlugins[] = {
    "MdnsDiscoveryPlugin", "ConnectivityPlugin", "SystemAccentColorPlugin",
    "FileDialogPlugin",    "SleepEventsPlugin",  "ScreenInfoPlugin",
    "TrayIconPlugin",      "UrlOpenerPlugin",    "WindowManagerPlugin",
};

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        // For the last part end is npos; the count is then larger than what remains and substr
        // cuts it off at the end of the text.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// Used only for report text; the checks compare the lists themselves.
std::string Join(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) {
        out += (out.empty() ? "" : "|") + part;
    }
    return out;
}

// Prints position and size rather than the four edges: a RECT of 10, 20, 110, 70 reads "(10,20)
// 100x50".
std::string RectText(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ") " +
           std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
}

// Needs both a success answer and the boolean value, so an error or a not-implemented answer is
// neither true nor false here. IsFalse is therefore not the negation of IsTrue.
bool IsTrue(const MethodAnswer& answer) {
    return answer.kind == MethodAnswer::Kind::success && answer.value == EncodableValue(true);
}
bool IsFalse(const MethodAnswer& answer) {
    return answer.kind == MethodAnswer::Kind::success && answer.value == EncodableValue(false);
}

// Reads one string from the version resource of the file at path. Each failing step gives an empty
// string, which makes the caller's comparison fail instead of stopping the suite.
std::wstring VersionString(const std::wstring& path, const wchar_t* name) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) {
        return {};
    }
    std::vector<unsigned char> data(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data())) {
        return {};
    }
    void* value = nullptr;
    UINT length = 0;
    // The language and code page block is fixed, so strings stored under another block are not
    // found and read as empty.
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904e4\\") + name;
    if (!VerQueryValueW(data.data(), query.c_str(), &value, &length) || length == 0) {
        return {};
    }
    // The value points into the local data buffer, so it has to be copied into the returned string
    // before the buffer goes away.
    return static_cast<const wchar_t*>(value);
}

// Handles what is queued for this thread and returns once the queue is empty, without waiting. The
// suite runs inside a window procedure call, so the host's own loop cannot deliver these messages
// meanwhile.
void PumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Returns the first visible root window owned by the process, or null while it has none, so a
// caller can poll it after starting a process.
HWND FindProcessWindow(DWORD processId) {
    struct Search {
        DWORD processId;
        HWND found;
    } search{processId, nullptr};
    // The callback captures nothing, as a Windows callback must be a plain function pointer; the
    // search state travels through the LPARAM instead.
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto* s = reinterpret_cast<Search*>(context);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == s->processId && IsWindowVisible(window) && GetAncestor(window, GA_ROOT) == window) {
                s->found = window;
                // Returning FALSE ends the enumeration, which keeps the first match from being
                // overwritten by a later one.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Places the window at a known position and size, asks the host to centre it over the channel, and
// compares the result with the middle of the work area. The size must survive the move unchanged.
void CheckCentring(TvxViewController& controller, HWND topLevel, Report& report) {
    RECT work{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
        // Falls back to the whole primary screen when the work area cannot be read.
        work = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
    report.note("work area " + RectText(work));
    struct Case {
        int x, y, width, height;
    };
    // The odd sizes pin down the rounding, and the differing start positions make each case a real
    // move.
    for (const Case& c : {Case{0, 0, 820, 680}, Case{37, 91, 821, 681}, Case{300, 200, 333, 257}}) {
        SetWindowPos(topLevel, nullptr, c.x, c.y, c.width, c.height, SWP_NOZORDER | SWP_NOACTIVATE);
        const MethodAnswer answer = Call(controller, "centerWindow");
        RECT after{};
        GetWindowRect(topLevel, &after);
        // Integer division drops the half pixel. In a work area of 0, 0, 1920, 1080 the 820x680
        // window goes to (550,200), and the 333x257 one to (793,411) from 793.5 and 411.5.
        const int expectedX = (work.left + work.right - c.width) / 2;
        const int expectedY = (work.top + work.bottom - c.height) / 2;
        const std::string name = "centerWindow " + std::to_string(c.width) + "x" + std::to_string(c.height);
        report.check(IsTrue(answer), name + " answers true", Describe(answer));
        report.check(after.left == expectedX && after.top == expectedY &&
                         after.right - after.left == c.width && after.bottom - after.top == c.height,
                     name + " moves to (" + std::to_string(expectedX) + "," + std::to_string(expectedY) + ")",
                     "window now " + RectText(after));
    }
}

// Walks the window through hidden, shown, covered by its own process, minimised and covered by
// another process. The steps build on each other: the first check relies on the window not having
// been shown yet.
void CheckZOrder(TvxViewController& controller, HWND topLevel, Report& report) {
    report.check(IsFalse(Call(controller, "isAppWindowOnTop")), "isAppWindowOnTop false while hidden");

    ShowWindow(topLevel, SW_SHOWNORMAL);
    SetWindowPos(topLevel, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Lets the messages caused by showing and raising the window be handled before the host is
    // asked.
    PumpMessages();
    MethodAnswer answer = Call(controller, "isAppWindowOnTop");
    report.check(IsTrue(answer), "isAppWindowOnTop true when shown on top", Describe(answer));

    // A dialog of the app's own process above the app window still counts as the app.
    HWND dialog = CreateWindowExW(0, L"STATIC", L"same-process dialog", WS_POPUP | WS_CAPTION | WS_VISIBLE,
                                  40, 40, 200, 120, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetWindowPos(dialog, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    PumpMessages();
    answer = Call(controller, "isAppWindowOnTop");
    report.check(IsTrue(answer), "isAppWindowOnTop true under a window of its own process", Describe(answer));
    // Has to go before the next steps, or a visible window of this process would stay above the
    // others.
    DestroyWindow(dialog);

    ShowWindow(topLevel, SW_MINIMIZE);
    PumpMessages();
    report.check(IsFalse(Call(controller, "isAppWindowOnTop")), "isAppWindowOnTop false while minimised");
    // Brings the app window back to the top, so that the last check turns on the other process's
    // window and not on the minimised state.
    ShowWindow(topLevel, SW_RESTORE);
    SetWindowPos(topLevel, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    PumpMessages();

    // A window of another process on top: the prefix's own notepad, ended again by us.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write to its command line, so this must be a modifiable array and not a
    // pointer to a literal.
    wchar_t commandLine[] = L"notepad.exe";
    if (!CreateProcessW(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        report.skip("isAppWindowOnTop under another process", "notepad.exe could not be started");
        // Nothing was started here, so there are no handles to close.
        return;
    }
    HWND other = nullptr;
    for (int i = 0; i < 100 && other == nullptr; ++i) { // at most 10 s
        Sleep(100);
        // Keeps this thread's windows answering while it waits for the other process.
        PumpMessages();
        other = FindProcessWindow(process.dwProcessId);
    }
    if (other == nullptr) {
        report.skip("isAppWindowOnTop under another process", "notepad showed no window within 10 s");
    } else {
        // Raised explicitly, since a newly started program is not certain to come up above the app
        // window.
        SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        PumpMessages();
        answer = Call(controller, "isAppWindowOnTop");
        report.check(IsFalse(answer), "isAppWindowOnTop false under another process's window",
                     Describe(answer));
    }
    // Reached whether or not a window appeared, so the started process is ended and both handles
    // are closed in either case.
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 5000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

} // namespace

// Checks what the host passed at creation and the state it left the window in. It has to run
// before CheckWindow, which resizes, moves and shows the same window.
void CheckStartUp(TvxViewController& controller, HWND topLevel, Report& report) {
    report.check(controller.appLibraryPath == "data\\app.so", "project app library is data\\app.so",
                 controller.appLibraryPath);
    report.check(controller.icuDataPath == "data\\icudtl.dat", "project ICU data is data\\icudtl.dat",
                 controller.icuDataPath);
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test.
    report.check(controller.assetsPath.rfind("data\\", 0) == 0, "project assets lie inside data",
                 controller.assetsPath);

    report.note("arguments " + Join(controller.arguments) + " (" +
                std::to_string(controller.arguments.size()) + ")");
    // The arguments are compared only when the variable is set; otherwise they are just noted in
    // the report.
    bool expectArguments = false;
    const std::string expected = EnvironmentUtf8(L"TAVRIMEX_TEST_EXPECT_ARGS", &expectArguments);
    if (expectArguments) {
        const std::vector<std::string> expectedList =
            expected == "<none>" ? std::vector<std::string>{} : Split(expected, '|');
        report.check(controller.arguments == expectedList, "arguments after the program name, in order",
                     "got " + Join(controller.arguments));
    }

    // The engine appends a registrar on the first request for a name, so this order is the order
    // in which the host asked for them.
    std::vector<std::string> registrars;
    for (const auto& registrar : controller.engine.registrars) {
        registrars.push_back(registrar->name);
    }
    report.check(registrars ==
                     std::vector<std::string>(std::begin(kExpectedPlugins), std::end(kExpectedPlugins)),
                 "nine plug-in registrars in order", Join(registrars));
    report.check(controller.engine.messenger.handlers.count("tavrimex.kestro.com/windows") == 1,
                 "native channel registered");

    RECT client{};
    GetClientRect(topLevel, &client);
    // A client rectangle starts at (0,0), so right and bottom are its width and height.
    report.check(controller.createdWidth == client.right && controller.createdHeight == client.bottom,
                 "view controller created for the client area",
                 std::to_string(controller.createdWidth) + "x" + std::to_string(controller.createdHeight) +
                     " vs " + RectText(client));

    // Creation bounds: (10, 10) and 500 x 600 logical pixels at the monitor's DPI.
    const unsigned dpi = tvx_get_dpi_for_monitor(MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONEAREST));
    report.note("monitor dpi " + std::to_string(dpi));
    const std::string expectedDpi = EnvironmentUtf8(L"TAVRIMEX_TEST_EXPECT_DPI");
    // Optional: without the variable the reported DPI is noted but not judged.
    if (!expectedDpi.empty()) {
        report.check(std::to_string(dpi) == expectedDpi, "monitor reports dpi " + expectedDpi);
    }
    const double scale = dpi / 96.0;
    RECT frame{};
    GetWindowRect(topLevel, &frame);
    // Position and size are scaled and truncated separately, then added. At 144 DPI the scale is
    // 1.5, giving left and top 15, right 15 + 750 = 765 and bottom 15 + 900 = 915.
    const RECT expectedFrame{int(10 * scale), int(10 * scale), int(10 * scale) + int(500 * scale),
                             int(10 * scale) + int(600 * scale)};
    report.check(EqualRect(&frame, &expectedFrame) != 0, "window created at " + RectText(expectedFrame),
                 "got " + RectText(frame));
    report.check(IsWindowVisible(topLevel) == 0, "window created hidden");
}

// Reads the fixed properties first, then sends messages and resizes. Centring and z-order come
// last because they move, show and minimise the window.
void CheckWindow(TvxViewController& controller, HWND topLevel, Report& report) {
    wchar_t text[256] = {};
    GetClassNameW(topLevel, text, 256);
    report.check(Utf8(text) == "TAVRIMEX-FDD89B20-AAD8-4496-9469-14516F655799", "window class name",
                 Utf8(text));
    GetWindowTextW(topLevel, text, 256);
    report.check(Utf8(text) == "Tavrimex", "window title", Utf8(text));
    const LONG_PTR style = GetWindowLongPtrW(topLevel, GWL_STYLE);
    // Masked, because the window may carry further style bits; the class styles below must match
    // exactly.
    report.check((style & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW, "overlapped window style");
    report.check(GetClassLongPtrW(topLevel, GCL_STYLE) == (CS_HREDRAW | CS_VREDRAW), "class styles");
    report.check(GetClassLongPtrW(topLevel, GCLP_HICON) != 0, "class icon set");
    report.check(GetClassLongPtrW(topLevel, GCLP_HBRBACKGROUND) == 0, "no background brush");

    HINSTANCE executable = GetModuleHandleW(nullptr);
    for (int size : {256, 64, 48, 32, 24, 20, 16}) {
        HANDLE icon = LoadImageW(executable, MAKEINTRESOURCEW(101), IMAGE_ICON, size, size, 0);
        report.check(icon != nullptr, "icon 101 at " + std::to_string(size) + " px");
        // An icon loaded without LR_SHARED belongs to the caller and has to be destroyed.
        if (icon != nullptr) {
            DestroyIcon(static_cast<HICON>(icon));
        }
    }
    HRSRC manifestResource = FindResourceW(executable, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    // Stays empty when the resource is not found, so the searches below fail as ordinary checks.
    std::string manifest;
    if (manifestResource != nullptr) {
        HGLOBAL loaded = LoadResource(executable, manifestResource);
        // Resource data has no terminating zero to rely on, so the length comes from the resource
        // itself.
        manifest.assign(static_cast<const char*>(LockResource(loaded)),
                        SizeofResource(executable, manifestResource));
    }
    report.check(manifest.find("PerMonitorV2") != std::string::npos &&
                     manifest.find("true/pm") != std::string::npos,
                 "manifest asks for per-monitor DPI v2");
    report.check(manifest.find("asInvoker") != std::string::npos, "manifest runs as invoker");
    report.check(manifest.find("Microsoft.Windows.Common-Controls") != std::string::npos &&
                     manifest.find("6.0.0.0") != std::string::npos,
                 "manifest asks for common controls 6");

    wchar_t exePath[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exePath, MAX_PATH);
    report.check(Utf8(VersionString(exePath, L"ProductName").c_str()) == "Tavrimex", "version ProductName");
    report.check(Utf8(VersionString(exePath, L"FileDescription").c_str()) == "Tavrimex",
                 "version FileDescription");
    report.check(Utf8(VersionString(exePath, L"InternalName").c_str()) == "Tavrimex", "version InternalName");
    report.check(Utf8(VersionString(exePath, L"OriginalFilename").c_str()) == "tavrimex.exe",
                 "version OriginalFilename");

    // The view is the client content and follows every resize.
    report.check(GetParent(controller.view.window) == topLevel, "view is a child of the top-level window");
    // Only the size changes here: SWP_NOMOVE makes the zero position ignored.
    SetWindowPos(topLevel, nullptr, 0, 0, 640, 480, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    RECT client{};
    RECT view{};
    GetClientRect(topLevel, &client);
    GetWindowRect(controller.view.window, &view);
    // Converts the view's screen rectangle, taken as two points, to the parent's client
    // coordinates, the system the client rectangle is already in.
    MapWindowPoints(HWND_DESKTOP, topLevel, reinterpret_cast<POINT*>(&view), 2);
    report.check(EqualRect(&client, &view) != 0, "view fills the client area after a resize",
                 RectText(view) + " vs " + RectText(client));

    SendMessageW(topLevel, WM_FONTCHANGE, 0, 0);
    // An exact count: it also fails if the fonts were reloaded earlier or twice for one message.
    report.check(controller.engine.fontReloads == 1, "font change reloads the engine's fonts");
    // A message the engine handles is answered with the engine's result and not handled again.
    controller.claimedMessage = WM_FONTCHANGE;
    controller.claimedResult = 42;
    const LRESULT claimed = SendMessageW(topLevel, WM_FONTCHANGE, 0, 0);
    // Zero means claim nothing; left set, the engine would go on taking this message from the
    // host.
    controller.claimedMessage = 0;
    report.check(claimed == 42 && controller.engine.fontReloads == 1,
                 "a message the engine handled gets its result and nothing else");

    // A DPI change applies the bounds the system suggests.
    RECT suggested{100, 120, 100 + 750, 120 + 900};
    SendMessageW(topLevel, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    RECT afterDpiChange{};
    GetWindowRect(topLevel, &afterDpiChange);
    report.check(EqualRect(&afterDpiChange, &suggested) != 0, "DPI change applies the suggested bounds",
                 RectText(afterDpiChange));

    CheckCentring(controller, topLevel, report);
    CheckZOrder(controller, topLevel, report);
}

} // namespace test_engine
