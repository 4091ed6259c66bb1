/*
 * Turns a named call from the channel into a Windows query or action and answers it through the
 * reply. HandleRunnerMethodCall maps the name to an enumerator, and each case answers once and
 * returns. Queries send their value as a success, while system actions go through SendApiResult.
 * That function reads the thread's last error, so no other Windows call may come between a failing
 * action and it.
 */
#include "runner_method_call.h"

#include <windows.h>

#include <powrprof.h>

#include "api_error.h"
#include "host_window.h"
#include "network_adapters.h"
#include "tavrimex/channel_methods.h"
#include "window_queries.h"

namespace tavrimex::win {

namespace {

// Flags of ExitWindowsEx that end the session for every user and so need the shut-down privilege.
constexpr UINT kPrivilegedExitFlags = EWX_SHUTDOWN | EWX_REBOOT | EWX_POWEROFF;
constexpr DWORD kPlannedShutdownReason = 0x80000000; // SHTDN_REASON_FLAG_PLANNED, no major or minor reason
constexpr UINT kBroadcastTimeoutMs = 1000;
constexpr LPARAM kMonitorOn = -1;
constexpr LPARAM kMonitorOff = 2;

// Ends the session, after enabling the shut-down privilege in the process token where the flags
// need it. EWX_REBOOT | EWX_FORCE is 2 | 4 = 6 and shares bit 2 with the mask, so the privilege is
// requested; EWX_LOGOFF is 0 and goes straight to the exit call. On false the last error belongs
// to the step that failed.
bool EnableShutdownPrivilegeAndExit(UINT flags) {
    if ((flags & kPrivilegedExitFlags) != 0) {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
            return false;
        }
        TOKEN_PRIVILEGES privileges{};
        if (!LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid)) {
            // CloseHandle may overwrite the last error, so it is saved and put back for
            // SendApiResult to report.
            const DWORD error = GetLastError();
            CloseHandle(token);
            SetLastError(error);
            return false;
        }
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        // AdjustTokenPrivileges succeeds even when the account lacks the privilege; only the last error
        // (ERROR_NOT_ALL_ASSIGNED) tells.
        AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
        const DWORD error = GetLastError();
        CloseHandle(token);
        if (error != ERROR_SUCCESS) {
            SetLastError(error);
            return false;
        }
    }
    return ExitWindowsEx(flags, kPlannedShutdownReason) != 0;
}

void SetDisplayOnMethod(HostWindow& window, const codec::EncodableValue& arguments,
                        engine::MethodReply& reply) {
    const codec::EncodableValue* displayOn = arguments.find("displayOn");
    if (displayOn == nullptr || !displayOn->isBool()) {
        reply.error(kInvalidArgumentsCode, std::string(kDisplayOnMustBeBool));
        return;
    }
    const bool on = displayOn->asBool();
    // Kept whatever the broadcast does, so the display route reports what was last asked for.
    window.SetDisplayOn(on);
    // ES_DISPLAY_REQUIRED without ES_CONTINUOUS resets the display idle timer once, so switching
    // on does not keep the display awake for good and leaves a keepAwake request as it was.
    if (on) {
        // A monitor that was switched off wakes on input; a zero-distance move is input without effect.
        SetThreadExecutionState(ES_DISPLAY_REQUIRED);
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dx = 0;
        input.mi.dy = 0;
        input.mi.dwFlags = MOUSEEVENTF_MOVE;
        SendInput(1, &input, sizeof input);
    }
    DWORD_PTR result = 0;
    // A broadcast applies the timeout to each window separately, so the whole call can take longer
    // than one second. SMTO_ABORTIFHUNG gives up early on windows that hang.
    const LRESULT sent =
        SendMessageTimeoutW(HWND_BROADCAST, WM_SYSCOMMAND, SC_MONITORPOWER, on ? kMonitorOn : kMonitorOff,
                            SMTO_ABORTIFHUNG, kBroadcastTimeoutMs, &result);
    SendApiResult(reply, sent != 0, "SetDisplayPower");
}

} // namespace

void SendApiResult(engine::MethodReply& reply, bool ok, const char* apiName) {
    if (ok) {
        reply.success(true);
        return;
    }
    // Taken before the message is built, because building it could change the last error.
    const DWORD error = GetLastError();
    reply.error(kWindowsApiErrorCode, ApiErrorMessage(apiName, error));
}

void HandleRunnerMethodCall(HostWindow& window, const codec::MethodCall& call, engine::MethodReply& reply) {
    const std::optional<ChannelMethod> method = findChannelMethod(call.method);
    if (!method) {
        reply.notImplemented();
        return;
    }
    switch (*method) {
    case ChannelMethod::centerWindow:
        // A window that cannot be centred is answered as a success carrying false, not as an
        // error.
        reply.success(CenterWindow(window.WindowHandle()));
        return;
    case ChannelMethod::isAppWindowOnTop:
        reply.success(IsAppWindowOnTop(window.WindowHandle()));
        return;
    case ChannelMethod::isDisplayOn:
        reply.success(window.DisplayOn());
        return;
    case ChannelMethod::keepAwake:
        // The return value is the previous state, and 0 means failure. ES_CONTINUOUS makes the
        // request last until the same thread makes another ES_CONTINUOUS call, so keepAwake and
        // cancelKeepAwake have to run on one thread.
        SendApiResult(reply,
                      SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED) != 0,
                      "SetThreadExecutionState");
        return;
    case ChannelMethod::cancelKeepAwake:
        // ES_CONTINUOUS alone drops the system and display requests made by keepAwake.
        SendApiResult(reply, SetThreadExecutionState(ES_CONTINUOUS) != 0, "SetThreadExecutionState");
        return;
    case ChannelMethod::sleep:
        // The arguments ask for sleep rather than hibernation and leave wake events enabled.
        SendApiResult(reply, SetSuspendState(FALSE, TRUE, FALSE) != 0, "SetSuspendState");
        return;
    case ChannelMethod::lock:
        SendApiResult(reply, LockWorkStation() != 0, "LockWorkStation");
        return;
    case ChannelMethod::restart:
        SendApiResult(reply, EnableShutdownPrivilegeAndExit(EWX_REBOOT | EWX_FORCE), "ExitWindowsEx");
        return;
    case ChannelMethod::shutdown:
        SendApiResult(reply, EnableShutdownPrivilegeAndExit(EWX_SHUTDOWN | EWX_FORCE), "ExitWindowsEx");
        return;
    case ChannelMethod::logout:
        SendApiResult(reply, EnableShutdownPrivilegeAndExit(EWX_LOGOFF), "ExitWindowsEx");
        return;
    case ChannelMethod::setDisplayOn:
        SetDisplayOnMethod(window, call.arguments, reply);
        return;
    case ChannelMethod::getNetworkInterfaceAddresses:
        reply.success(CollectIpv4InterfaceAddresses());
        return;
    case ChannelMethod::getWakeOnLanStatus: {
        const WakeOnLanStatus status = ReadWakeOnLanStatus();
        reply.success(codec::EncodableMap{{"status", status.status},
                                          {"checkedAdapters", std::int64_t{status.checkedAdapters}},
                                          {"wakeProperties", std::int64_t{status.wakeProperties}}});
        return;
    }
    }
    // Reached when an enumerator has no case above, so that such a call still gets its one answer.
    reply.notImplemented();
}

} // namespace tavrimex::win
