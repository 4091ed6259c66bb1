/*
 * Checks the address arithmetic that a network scan rests on, from text to a 32-bit number and
 * back, up to the lists of hosts to probe. Single addresses are parsed and classified first;
 * subnet sweeps and typed ranges then build on those numbers, and the probe widths limit how many
 * hosts are tried at once. Bad text is reported in two ways, as an empty result where input is
 * merely being tested and as Ipv4FormatError where a valid address is required.
 */
#include "network/discovery/ipv4_address.h"
#include "network/discovery/probe_widths.h"
#include "network/discovery/scan_ip_range.h"

#include <gtest/gtest.h>

using namespace tavrimex;

TEST(Ipv4AddressTest, ParsesOnlyFourDecimalOctets) {
    // The first octet is the most significant byte: 192, 168, 1 and 20 are C0, A8, 01 and 14.
    // Comparing two numbers therefore orders the addresses as expected.
    EXPECT_EQ(parseIpv4(QStringLiteral("192.168.1.20")), 0xC0A80114u);
    EXPECT_EQ(parseIpv4(QStringLiteral("0.0.0.0")), 0u);
    EXPECT_EQ(parseIpv4(QStringLiteral("255.255.255.255")), 0xFFFFFFFFu);
    // Several of these would get past a lenient integer conversion: the plus sign, the leading
    // space, and 0004, whose value of 4 is in range but which has too many digits.
    for (const char* bad : {"192.168.1", "192.168.1.256", "1.2.3.4.5", "a.b.c.d", "1.2.3.-4", "1.2.3.+4",
                            " 1.2.3.4", "1..3.4", "", "1.2.3.0004"}) {
        EXPECT_FALSE(parseIpv4(QString::fromLatin1(bad))) << bad;
    }
    EXPECT_THROW(ipv4ToInt(QStringLiteral("192.168.x.1")), Ipv4FormatError);
    EXPECT_EQ(ipv4FromInt(0xC0A80114u), QStringLiteral("192.168.1.20"));
}

TEST(Ipv4AddressTest, ClassifiesPrivateAndLinkLocal) {
    for (const char* yes : {"10.0.0.5", "172.16.0.1", "172.31.255.254", "192.168.0.1"}) {
        EXPECT_TRUE(isPrivateIpv4(QString::fromLatin1(yes))) << yes;
    }
    for (const char* no : {"172.15.0.1", "172.32.0.1", "169.254.3.4", "100.64.3.2", "8.8.8.8", "not-an-ip"}) {
        EXPECT_FALSE(isPrivateIpv4(QString::fromLatin1(no))) << no;
    }
    EXPECT_TRUE(isLinkLocalIpv4Text(QStringLiteral("169.254.3.4")));
    EXPECT_FALSE(isLinkLocalIpv4Text(QStringLiteral("169.253.3.4")));
    EXPECT_TRUE(isScannableHost(QStringLiteral("192.168.0.1")));
    EXPECT_FALSE(isScannableHost(QStringLiteral("192.168.0.0")));
    EXPECT_FALSE(isScannableHost(QStringLiteral("192.168.0.255")));
}

TEST(Ipv4AddressTest, OnePerSubnetKeepsTheFirstAddressOfEachSlash24) {
    // The first three octets decide what counts as the same subnet, and the order of the input is
    // kept.
    EXPECT_EQ(onePerSubnet({QStringLiteral("192.168.1.20"), QStringLiteral("192.168.1.21"),
                            QStringLiteral("10.0.0.5")}),
              (QStringList{QStringLiteral("192.168.1.20"), QStringLiteral("10.0.0.5")}));
    EXPECT_THROW(onePerSubnet({QStringLiteral("bogus")}), Ipv4FormatError);
}

TEST(Ipv4AddressTest, SubnetSweepSkipsItselfAndExcludedAndFallsBackToItself) {
    // Hosts 1 to 254 make 254 candidates; the own address and the excluded one leave 252.
    const auto hosts = subnetSweepHosts(QStringLiteral("192.168.1.20"), {QStringLiteral("192.168.1.7")});
    EXPECT_EQ(hosts.size(), 252);
    EXPECT_EQ(hosts.front(), QStringLiteral("192.168.1.1"));
    EXPECT_EQ(hosts.back(), QStringLiteral("192.168.1.254"));
    EXPECT_FALSE(hosts.contains(QStringLiteral("192.168.1.20")));
    EXPECT_FALSE(hosts.contains(QStringLiteral("192.168.1.7")));

    // With every host excluded, even the own one, the sweep returns the own address rather than an
    // empty list.
    QSet<QString> everyone;
    for (int i = 1; i <= 254; ++i) {
        everyone.insert(QStringLiteral("10.0.0.%1").arg(i));
    }
    EXPECT_EQ(subnetSweepHosts(QStringLiteral("10.0.0.5"), everyone),
              QStringList{QStringLiteral("10.0.0.5")});
}

TEST(ScanIpRangeTest, AcceptsBothFormsAndRefusesEverythingElse) {
    struct Case {
        const char* text;
        std::optional<std::pair<const char*, const char*>> range;
    };
    const Case cases[] = {
        {"192.168.0.10-20", {{"192.168.0.10", "192.168.0.20"}}},
        {"192.168.0.10 - 20", {{"192.168.0.10", "192.168.0.20"}}},
        {"192.168.0.1-192.168.1.254", {{"192.168.0.1", "192.168.1.254"}}},
        {"10.0.0.0-10.0.255.255", {{"10.0.0.0", "10.0.255.255"}}}, // exactly 65,536 addresses
        {"192.168.0.5-5", {{"192.168.0.5", "192.168.0.5"}}},
        {"192.168.0.20-10", std::nullopt},
        {"192.168.0", std::nullopt},
        {"192.168.0.1-2-3", std::nullopt},
        {"192.168.x.1-5", std::nullopt},
        // Every octet must be 0..255: no wrapping of the short form, no oversized parts.
        {"192.168.0.10-300", std::nullopt},
        {"192.168.0.300-310", std::nullopt},
        {"192.168.0.1-192.168.0.256", std::nullopt},
        {"192.168.0.1-", std::nullopt},
        // At most 65,536 addresses.
        {"10.0.0.0-10.1.0.0", std::nullopt},
        {"1.0.0.1-223.255.255.254", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = parseScanIpRange(QString::fromLatin1(c.text));
        if (!c.range) {
            EXPECT_FALSE(parsed) << c.text;
            continue;
        }
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(ipv4FromInt(parsed->start), QString::fromLatin1(c.range->first)) << c.text;
        EXPECT_EQ(ipv4FromInt(parsed->end), QString::fromLatin1(c.range->second)) << c.text;
    }
}

TEST(ScanIpRangeTest, ListsEveryAddressAndSweepFiltersEdges) {
    const auto range = parseScanIpRange(QStringLiteral("192.168.0.1-192.168.1.254"));
    ASSERT_TRUE(range);
    const auto addresses = scanRangeAddresses(*range);
    // From 0.1 to 0.255 there are 255 addresses and from 1.0 to 1.254 another 255. The listing
    // keeps the edges; dropping them is left to isScannableHost.
    EXPECT_EQ(addresses.size(), 510);
    QStringList scannable;
    for (const auto& address : addresses) {
        if (isScannableHost(address)) {
            scannable.append(address);
        }
    }
    EXPECT_EQ(scannable.size(), 508); // 192.168.0.255 and 192.168.1.0 are skipped
    EXPECT_EQ(scanRangeAddresses(*parseScanIpRange(QStringLiteral("192.168.0.10-20"))).size(), 11);
}

TEST(ProbeWidthsTest, ParallelSweepsShareTheBudget) {
    // The widths fit 256 divided by the number of subnets and rounded down, held between 1 and 85:
    // 256 / 5 gives 51, one subnet is capped at 85, and 400 subnets still get 1 instead of 0.
    const std::pair<int, int> cases[] = {{1, 85}, {3, 85}, {4, 64}, {5, 51}, {128, 2}, {129, 1}, {400, 1}};
    for (const auto& [subnets, width] : cases) {
        EXPECT_EQ(parallelSweepWidth(subnets), width) << subnets;
    }
    EXPECT_EQ(scanConcurrency(true), 85);
    EXPECT_EQ(scanConcurrency(false), 64);
    EXPECT_EQ(heartbeatConcurrency(true), 8);
    EXPECT_EQ(heartbeatConcurrency(false), 4);
}
