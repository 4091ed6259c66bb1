/*
 * Pins how wake targets are worked out: an IPv4 text becomes its .255 broadcast address, each
 * address is paired with ports, and the pairs are grouped by the local address to send from, with
 * a last group for 0.0.0.0. The interface list arrives through a callable, so the tests hand in
 * fixed lists, or one that throws, and need no real network.
 */
#include "network/power/wake_targets.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tavrimex;

namespace {

TEST(BroadcastAddressOf, UsableIpv4Only) {
    EXPECT_EQ(broadcastAddressOf(QStringLiteral("192.168.1.20")), QStringLiteral("192.168.1.255"));
    // Octets are read as decimal even with leading zeros: 010 gives 10, not the octal 8.
    EXPECT_EQ(broadcastAddressOf(QStringLiteral("010.000.07.1")), QStringLiteral("10.0.7.255"));
    // 223 is the highest first octet below the multicast range, which starts at the refused 224.
    EXPECT_EQ(broadcastAddressOf(QStringLiteral("223.1.2.3")), QStringLiteral("223.1.2.255"));
    for (const char* text :
         {"127.0.0.1", "224.0.0.1", "10.0.0", "300.1.1.1", "1.2.3.-4", "a.b.c.d", "", "1.2.3.4.5"}) {
        EXPECT_FALSE(broadcastAddressOf(QString::fromLatin1(text)).has_value()) << text;
    }
}

TEST(ExpandWakeTargets, PortsNineThenSevenWithoutRepeats) {
    const QList<WakeTarget> targets =
        expandWakeTargets({QStringLiteral("255.255.255.255"), QStringLiteral("192.168.1.255"),
                           QStringLiteral("192.168.1.255")});
    // Address order is kept and port 9 precedes 7 within each address. The repeated third input
    // adds nothing, so there are 4 pairs, not 6.
    const QList<WakeTarget> expected = {{QStringLiteral("255.255.255.255"), 9},
                                        {QStringLiteral("255.255.255.255"), 7},
                                        {QStringLiteral("192.168.1.255"), 9},
                                        {QStringLiteral("192.168.1.255"), 7}};
    EXPECT_EQ(targets, expected);
}

TEST(WakeTargets, LastIpInTheInterfacesSubnetGivesFourTargets) {
    const auto groups = wakeTargets(QStringLiteral("192.168.1.77"), [] {
        return QList<NetworkInterfaceAddresses>{{QStringLiteral("eth0"), {QStringLiteral("192.168.1.20")}}};
    });
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].localAddress, QStringLiteral("192.168.1.20"));
    EXPECT_EQ(groups[0].name, QStringLiteral("eth0"));
    EXPECT_EQ(groups[0].targets,
              expandWakeTargets({QStringLiteral("255.255.255.255"), QStringLiteral("192.168.1.255")}));
    EXPECT_EQ(groups[1], (WakeTargetGroup{QStringLiteral("0.0.0.0"), QStringLiteral("any"),
                                          expandWakeTargets({QStringLiteral("255.255.255.255"),
                                                             QStringLiteral("192.168.1.255")})}));
}

TEST(WakeTargets, AnotherSubnetAddsItsBroadcastAndUnusableAddressesAreSkipped) {
    const auto groups = wakeTargets(QStringLiteral("10.0.5.9"), [] {
        return QList<NetworkInterfaceAddresses>{
            {QStringLiteral("eth0"), {QStringLiteral("169.254.3.4"), QStringLiteral("192.168.1.20")}},
            {QStringLiteral("lo"), {QStringLiteral("127.0.0.1")}}};
    });
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].targets.size(), 6);
    EXPECT_EQ(groups[0].targets.last(), (WakeTarget{QStringLiteral("10.0.5.255"), 7}));
    EXPECT_EQ(groups[1].targets.size(), 4);
}

TEST(WakeTargets, WithoutInterfacesOrLastIpOnlyTheAnyGroupRemains) {
    const auto groups = wakeTargets(QStringLiteral("not an ip"), []() -> QList<NetworkInterfaceAddresses> {
        // An exception from the lister must count as an empty interface list and not reach the
        // caller.
        throw std::runtime_error("no interface list");
    });
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].name, QStringLiteral("any"));
    EXPECT_EQ(groups[0].targets, expandWakeTargets({QStringLiteral("255.255.255.255")}));
}

TEST(WakeTargets, PortsCanBeChosen) {
    const auto groups = wakeTargets(QString(), [] { return QList<NetworkInterfaceAddresses>{}; }, {40001});
    EXPECT_EQ(groups[0].targets, (QList<WakeTarget>{{QStringLiteral("255.255.255.255"), 40001}}));
}

} // namespace
