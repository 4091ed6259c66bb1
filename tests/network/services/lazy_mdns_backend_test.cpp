#include "network/services/presence_bindings.h"

#include <gtest/gtest.h>

using namespace tavrimex;

namespace {

// A stack that only counts what reaches it; it publishes nothing.
class CountingStack : public MdnsBackend {
public:
    explicit CountingStack(int& refreshes) : m_refreshes(refreshes) {}
    std::unique_ptr<MdnsBroadcast> createBroadcast(const MdnsServiceDescription&) override { return nullptr; }
    std::unique_ptr<MdnsDiscovery> createDiscovery(const QString&) override { return nullptr; }
    void refreshAddresses() override { ++m_refreshes; }

private:
    int& m_refreshes;
};

} // namespace

// The discovery restart after a network change refreshes the stack's own address records
// through the port, whatever stack sits behind it, and never opens a stack just for that.
TEST(LazyMdnsBackendTest, PassesAddressRefreshesToTheStackOnceItExists) {
    int created = 0;
    int refreshes = 0;
    LazyMdnsBackend lazy([&]() -> std::unique_ptr<MdnsBackend> {
        ++created;
        return std::make_unique<CountingStack>(refreshes);
    });
    lazy.refreshAddresses();
    EXPECT_EQ(created, 0) << "a refresh alone opens no stack";

    MdnsBackend& port = lazy;
    port.createDiscovery(QStringLiteral("_tavrimex._tcp"));
    port.refreshAddresses();
    port.refreshAddresses();
    EXPECT_EQ(created, 1);
    EXPECT_EQ(refreshes, 2);
}

TEST(LazyMdnsBackendTest, WithoutAStackARefreshDoesNothing) {
    LazyMdnsBackend unavailable({});
    EXPECT_NO_THROW(unavailable.refreshAddresses());
    EXPECT_THROW(unavailable.createDiscovery(QStringLiteral("_tavrimex._tcp")), MdnsError);
    EXPECT_NO_THROW(unavailable.refreshAddresses()) << "a failed creation leaves nothing to refresh";
}
