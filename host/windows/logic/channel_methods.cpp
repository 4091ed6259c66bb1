/*
 * Translates a channel method's name into its enum value by a linear search through a fixed table.
 */
#include "channel_methods.h"

#include <array>
#include <utility>

namespace tavrimex::win {

namespace {

// The size must equal the number of rows. Extra rows do not compile, while a spare slot would pair
// an empty name with centerWindow, the enum's zero value, and so match an empty method name.
constexpr std::array<std::pair<std::string_view, ChannelMethod>, 13> kMethods{{
    {"centerWindow", ChannelMethod::centerWindow},
    {"isAppWindowOnTop", ChannelMethod::isAppWindowOnTop},
    {"isDisplayOn", ChannelMethod::isDisplayOn},
    {"keepAwake", ChannelMethod::keepAwake},
    {"cancelKeepAwake", ChannelMethod::cancelKeepAwake},
    {"sleep", ChannelMethod::sleep},
    {"lock", ChannelMethod::lock},
    {"restart", ChannelMethod::restart},
    {"shutdown", ChannelMethod::shutdown},
    {"logout", ChannelMethod::logout},
    {"setDisplayOn", ChannelMethod::setDisplayOn},
    {"getNetworkInterfaceAddresses", ChannelMethod::getNetworkInterfaceAddresses},
    {"getWakeOnLanStatus", ChannelMethod::getWakeOnLanStatus},
}};

} // namespace

std::optional<ChannelMethod> FindChannelMethod(std::string_view name) {
    for (const auto& [methodName, method] : kMethods) {
        if (methodName == name) {
            return method;
        }
    }
    return std::nullopt;
}

} // namespace tavrimex::win
