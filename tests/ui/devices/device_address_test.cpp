/*
 * Checks what parseDeviceAddress makes of typed text: a plain host with an optional port gives an
 * address, anything else nullopt, with no trimming or repair of the input.
 */
#include "ui/devices/device_address.h"

#include <gtest/gtest.h>

using namespace tavrimex;

TEST(DeviceAddressTest, ParsingTable) {
    struct Case {
        const char* text;
        std::optional<DeviceAddress> expected;
    };
    const auto at = [](const char* host, int port) { return std::optional(DeviceAddress{host, port}); };
    // Ports are tried at both edges: 1 and 65535 pass, 0 and 65536 do not. 99999999999 exceeds a
    // 32-bit int, so an overflowing number has to be refused, not wrapped into range.
    const std::vector<Case> cases = {
        {"192.168.0.7", at("192.168.0.7", 41285)}, // no colon: the configured port
        {"192.168.0.7:5000", at("192.168.0.7", 5000)},
        {"desk.local:1", at("desk.local", 1)},
        {"desk-2:65535", at("desk-2", 65535)},
        {"Desk", at("Desk", 41285)},
        {":5000", std::nullopt}, // no host
        {"192.168.0.7:abc", std::nullopt},
        {"192.168.0.7:", std::nullopt},
        {"192.168.0.7:0", std::nullopt},
        {"192.168.0.7:65536", std::nullopt},
        {"192.168.0.7:99999999999", std::nullopt},
        {"192.168.0.7:-1", std::nullopt},
        {"192.168.0.7:+80", std::nullopt},
        {"1.2.3.4:5:6", std::nullopt},
        {"   ", std::nullopt},
        {" 192.168.0.7", std::nullopt},
        {"192.168.0.7 ", std::nullopt},
        {"desk local", std::nullopt},
        {"192.168.0.7/admin", std::nullopt},
        {"192.168.0.7?x=1", std::nullopt},
        {"192.168.0.7#x", std::nullopt},
        {"user@192.168.0.7", std::nullopt},
        {"999.1.1.1", std::nullopt},
        {"1.2.3", std::nullopt},
        {"-desk", std::nullopt},
        {"desk..local", std::nullopt},
        {"[::1]:80", std::nullopt},
        {"d\u00e9sk", std::nullopt},
    };
    for (const Case& c : cases) {
        // The text must be decoded as UTF-8, or the accented row would not reach the parser as one
        // non-ASCII letter. The streamed text names the failing row, and the remaining rows still
        // run.
        EXPECT_EQ(parseDeviceAddress(QString::fromUtf8(c.text), 41285), c.expected) << c.text;
    }
    EXPECT_FALSE(parseDeviceAddress(QString(254, u'a'), 41285)) << "a host name longer than 253";
}
