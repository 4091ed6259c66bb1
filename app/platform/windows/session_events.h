#pragma once

#include <cstdint>
#include <optional>

namespace tavrimex::win {

// The system events the app reacts to, with the names its handler knows them by.
enum class SessionEvent { sleep, wokeUp, terminate };
const char* SessionEventName(SessionEvent event); // "sleep", "woke_up", "terminate_app"

// Window message numbers and power-broadcast codes (winuser.h); checked against the system
// headers where they exist.
inline constexpr std::uint32_t kWmEndSession = 0x0016;
inline constexpr std::uint32_t kWmPowerBroadcast = 0x0218;
inline constexpr std::uint64_t kPbtApmSuspend = 0x0004;
inline constexpr std::uint64_t kPbtApmResumeSuspend = 0x0007;
inline constexpr std::uint64_t kPbtApmResumeAutomatic = 0x0012;

// What one window message means, if anything: the suspend broadcast is "sleep"; either resume
// broadcast is "woke_up" (an unattended wake sends only the automatic one, a wake by the user
// both, and the handler is safe to run twice); WM_ENDSESSION with wParam TRUE, the session really
// ending, is "terminate_app". Every other message, or broadcast, means nothing.
std::optional<SessionEvent> DecodeSessionMessage(std::uint32_t message, std::uint64_t wParam);

} // namespace tavrimex::win
