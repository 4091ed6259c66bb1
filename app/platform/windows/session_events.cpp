/*
 * Maps raw window messages to the sleep, wake and terminate events and gives each event its name,
 * keeping no state. The mapping relies on the header's own constants, so it also builds without
 * the Windows headers.
 */
#include "session_events.h"

#ifdef _WIN32
#include <windows.h>
static_assert(tavrimex::win::kWmEndSession == WM_ENDSESSION);
static_assert(tavrimex::win::kWmPowerBroadcast == WM_POWERBROADCAST);
static_assert(tavrimex::win::kPbtApmSuspend == PBT_APMSUSPEND);
static_assert(tavrimex::win::kPbtApmResumeSuspend == PBT_APMRESUMESUSPEND);
static_assert(tavrimex::win::kPbtApmResumeAutomatic == PBT_APMRESUMEAUTOMATIC);
#endif

namespace tavrimex::win {

const char* SessionEventName(SessionEvent event) {
    switch (event) {
    case SessionEvent::sleep:
        return "sleep";
    case SessionEvent::wokeUp:
        return "woke_up";
    case SessionEvent::terminate:
        // Leaves the switch for the final return, which also names a value outside the enum.
        break;
    }
    return "terminate_app";
}

std::optional<SessionEvent> DecodeSessionMessage(std::uint32_t message, std::uint64_t wParam) {
    if (message == kWmPowerBroadcast) {
        if (wParam == kPbtApmSuspend) {
            return SessionEvent::sleep;
        }
        if (wParam == kPbtApmResumeAutomatic || wParam == kPbtApmResumeSuspend) {
            return SessionEvent::wokeUp;
        }
        return std::nullopt;
    }
    // WM_ENDSESSION also arrives with wParam 0 when the ending was called off, and the app must
    // then keep running.
    if (message == kWmEndSession && wParam != 0) {
        return SessionEvent::terminate;
    }
    return std::nullopt;
}

} // namespace tavrimex::win
