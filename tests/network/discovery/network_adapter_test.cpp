/*
 * Checks how adapters are printed, ordered and sorted into address lists, and then looks at what
 * the machine running the test reports. Most tests build adapters by hand and compare whole lists,
 * so a changed order fails as surely as a missing address. The ordering rule is tested alone
 * first, because the selection tests expect its result in their local lists. The last test depends
 * on the real interfaces and therefore checks only properties that must hold for whatever is
 * found.
 */
#include "network/discovery/network_adapter.h"

#include <gtest/gtest.h>

using namespace tavrimex;

namespace {

// The defaults describe an adapter that selection accepts, so a test spells out only the property
// that should exclude it. Name and index are the same for all of them.
NetworkAdapter adapter(const char* address, std::optional<int> prefix = 24, bool up = true,
                       bool preferred = true) {
    return NetworkAdapter{QString::fromLatin1(address), QStringLiteral("eth0"), 2, prefix, up, preferred};
}

QStringList list(std::initializer_list<const char*> items) {
    QStringList result;
    for (const char* item : items) {
        result.append(QString::fromLatin1(item));
    }
    return result;
}

} // namespace

TEST(NetworkAdapterTest, TextForm) {
    NetworkAdapter a{QStringLiteral("192.168.1.20"), QStringLiteral("Ethernet"), 7, 24, true, true};
    EXPECT_EQ(a.toString(), QStringLiteral("192.168.1.20/24 (Ethernet #7, up: true, preferred: true)"));
    a.prefixLength.reset();
    a.isPreferred = false;
    EXPECT_EQ(a.toString(), QStringLiteral("192.168.1.20/null (Ethernet #7, up: true, preferred: false)"));
}

TEST(NetworkAdapterTest, OrderLocalIpsPutsPreferredFirstAndDotOneLast) {
    struct Case {
        QStringList addresses;
        std::optional<QString> preferred;
        QStringList expected;
    };
    const Case cases[] = {
        {list({"192.168.56.1", "192.168.1.20", "10.0.0.5"}), std::nullopt,
         list({"192.168.1.20", "10.0.0.5", "192.168.56.1"})},
        {list({"10.0.0.5", "10.0.0.5"}), std::nullopt, list({"10.0.0.5", "10.0.0.5"})},
        {{}, QStringLiteral("10.0.0.7"), list({"10.0.0.7"})},
        {list({"192.168.1.20", "192.168.56.1"}), QStringLiteral("10.0.0.7"),
         list({"10.0.0.7", "192.168.1.20", "192.168.56.1"})},
        {list({"192.168.1.1", "10.0.0.5"}), QStringLiteral("192.168.1.1"), list({"10.0.0.5", "192.168.1.1"})},
        {list({"10.0.0.1", "10.0.0.5"}), QStringLiteral("192.168.1.1"),
         list({"10.0.0.5", "192.168.1.1", "10.0.0.1"})},
        {list({"10.0.0.5", "10.0.0.7"}), QStringLiteral("10.0.0.7"), list({"10.0.0.7", "10.0.0.5"})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(orderLocalIps(c.addresses, c.preferred), c.expected)
            << c.addresses.join(u',').toStdString();
    }
}

TEST(NetworkAdapterTest, SelectsLocalAndLegacyAddresses) {
    auto both = selectLocalAddresses({adapter("192.168.1.20"), adapter("10.0.0.5", 8)}, std::nullopt);
    EXPECT_EQ(both.local, list({"192.168.1.20", "10.0.0.5"}));
    EXPECT_EQ(both.legacyScan, list({"192.168.1.20", "10.0.0.5"}));
    EXPECT_TRUE(both.ignored.isEmpty());

    // The preferred address belongs to neither adapter, yet it is added and leads the list.
    auto wifi =
        selectLocalAddresses({adapter("192.168.1.20"), adapter("192.168.56.1")}, QStringLiteral("10.0.0.7"));
    EXPECT_EQ(wifi.local, list({"10.0.0.7", "192.168.1.20", "192.168.56.1"}));

    auto publicWifi = selectLocalAddresses({adapter("192.168.1.20")}, QStringLiteral("100.64.3.2"));
    EXPECT_EQ(publicWifi.local, list({"192.168.1.20"}));
    EXPECT_EQ(publicWifi.legacyScan, list({"192.168.1.20"}));
}

TEST(NetworkAdapterTest, Slash32DownAndUnpreferredAdaptersAreIgnoredForSweeps) {
    const auto tunnel = adapter("10.8.0.6", 32);
    const auto down = adapter("192.168.5.5", 24, false);
    const auto tentative = adapter("192.168.6.6", 24, true, false);
    const auto linkLocal = adapter("169.254.1.1", 16);
    // The tunnel stays in the local list because it is also the preferred address, though its /32
    // keeps it out of the sweep. The link-local adapter appears in none of the three lists, not
    // even the ignored one.
    auto result = selectLocalAddresses({adapter("192.168.1.20"), tunnel, down, tentative, linkLocal},
                                       QStringLiteral("10.8.0.6"));
    EXPECT_EQ(result.local, list({"10.8.0.6", "192.168.1.20"}));
    EXPECT_EQ(result.legacyScan, list({"192.168.1.20"}));
    EXPECT_EQ(result.ignored, (QList<NetworkAdapter>{tunnel, down, tentative}));
    EXPECT_EQ(formatAddressList({result.ignored.front().toString()}),
              QStringLiteral("[10.8.0.6/32 (eth0 #2, up: true, preferred: true)]"));
}

TEST(NetworkAdapterTest, PlatformFallbackHasNoLoopbackAndNoPrefix) {
    // Passes without checking anything when no adapter is found.
    for (const auto& a : platformNetworkAdapters()) {
        EXPECT_FALSE(a.address.startsWith(QStringLiteral("127."))) << a.toString().toStdString();
        EXPECT_FALSE(a.prefixLength.has_value());
        EXPECT_TRUE(a.isUp && a.isPreferred);
        // An unknown prefix must not exclude an adapter from the sweep as a /32 does.
        EXPECT_TRUE(isLegacyScanAdapter(a));
    }
}
