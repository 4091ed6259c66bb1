#pragma once

// The native channel's contract, written once for the app and both hosts: plain C++ without Qt,
// so the mingw host build includes it as the app does.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace tavrimex {

// The channel the host registers on the engine's messenger and the app calls.
inline constexpr const char* kHostChannelName = "tavrimex.kestro.com/windows";

// The thirteen methods of the native channel. Callers name a method by this enum, never by its
// text, so a misspelt method does not compile; hosts dispatch with a switch over it, so a method
// left unanswered is a warning (an error in CI).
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

struct ChannelMethodName {
    ChannelMethod method;
    // The text on the wire, which a host compares exactly.
    std::string_view name;
};

// In the order the hosts test an incoming name against them.
inline constexpr std::array<ChannelMethodName, 13> kChannelMethods{{
    {ChannelMethod::centerWindow, "centerWindow"},
    {ChannelMethod::isAppWindowOnTop, "isAppWindowOnTop"},
    {ChannelMethod::isDisplayOn, "isDisplayOn"},
    {ChannelMethod::keepAwake, "keepAwake"},
    {ChannelMethod::cancelKeepAwake, "cancelKeepAwake"},
    {ChannelMethod::sleep, "sleep"},
    {ChannelMethod::lock, "lock"},
    {ChannelMethod::restart, "restart"},
    {ChannelMethod::shutdown, "shutdown"},
    {ChannelMethod::logout, "logout"},
    {ChannelMethod::setDisplayOn, "setDisplayOn"},
    {ChannelMethod::getNetworkInterfaceAddresses, "getNetworkInterfaceAddresses"},
    {ChannelMethod::getWakeOnLanStatus, "getWakeOnLanStatus"},
}};

// The method's text on the wire.
constexpr std::string_view channelMethodName(ChannelMethod method) {
    for (const ChannelMethodName& row : kChannelMethods) {
        if (row.method == method) {
            return row.name;
        }
    }
    return {};
}

// Exact, case-sensitive match; a host answers any other name "not implemented".
constexpr std::optional<ChannelMethod> findChannelMethod(std::string_view name) {
    for (const ChannelMethodName& row : kChannelMethods) {
        if (row.name == name) {
            return row.method;
        }
    }
    return std::nullopt;
}

namespace detail {

// Every method has exactly one row, in the enum's order, under a name of its own.
constexpr bool channelMethodTableIsWhole() {
    if (static_cast<std::size_t>(ChannelMethod::getWakeOnLanStatus) + 1 != kChannelMethods.size()) {
        return false;
    }
    for (std::size_t i = 0; i < kChannelMethods.size(); ++i) {
        if (static_cast<std::size_t>(kChannelMethods[i].method) != i || kChannelMethods[i].name.empty()) {
            return false;
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (kChannelMethods[j].name == kChannelMethods[i].name) {
                return false;
            }
        }
    }
    return true;
}

} // namespace detail

static_assert(detail::channelMethodTableIsWhole(), "one row per channel method, in order, names unique");

} // namespace tavrimex
