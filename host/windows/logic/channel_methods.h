#pragma once

#include <optional>
#include <string_view>

namespace tavrimex::win {

inline constexpr const char* kWindowsChannelName = "tavrimex.kestro.com/windows";

// The thirteen methods of the native channel, in the order the dispatcher tests them.
enum class ChannelMethod {
    centerWindow,
    isAppWindowOnTop,
    isDisplayOn,
    keepAwake,
    cancelKeepAwake,
    sleep,
    lock,
    restart,
    shutdown,
    logout,
    setDisplayOn,
    getNetworkInterfaceAddresses,
    getWakeOnLanStatus,
};

// Exact, case-sensitive match; any other name is answered "not implemented".
std::optional<ChannelMethod> FindChannelMethod(std::string_view name);

} // namespace tavrimex::win
