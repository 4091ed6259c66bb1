#include "tavrimex/channel_methods.h"

#include <gtest/gtest.h>

#include <string>

using namespace tavrimex;

// The texts are written out here, not taken from the table: a rename in the table must fail
// this test, since both hosts and the app's tests compare these exact texts.
TEST(ChannelMethodsTest, EveryMethodKeepsItsWireName) {
    const std::pair<ChannelMethod, const char*> wire[] = {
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
    };
    ASSERT_EQ(std::size(wire), kChannelMethods.size());
    for (const auto& [method, name] : wire) {
        EXPECT_EQ(channelMethodName(method), name);
        EXPECT_EQ(findChannelMethod(name), method) << name;
    }
    EXPECT_EQ(std::string(kHostChannelName), "tavrimex.kestro.com/windows");
}

TEST(ChannelMethodsTest, MatchesNamesExactly) {
    for (const char* unknown :
         {"Sleep", "SLEEP", "sleep ", " sleep", "", "isDisplayOn2", "getNetworkInterface", "SetDisplayPower",
          "CENTERWINDOW", "setdisplayon", "hibernate"}) {
        EXPECT_FALSE(findChannelMethod(unknown).has_value()) << '"' << unknown << '"';
    }
    // A name with an embedded NUL is not its prefix.
    EXPECT_FALSE(findChannelMethod(std::string_view("lock\0x", 6)).has_value());
}
