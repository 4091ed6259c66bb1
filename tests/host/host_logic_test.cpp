/*
 * Checks the host's decisions on window placement, focus, Wake-on-LAN status, interface addresses
 * and the choice of power backend, mostly through tables of hand-made input. Two tests read the
 * real machine instead and check only the form of the answer or its agreement with the ip tool.
 * FakeInterfaces supplies a getifaddrs list with chosen entries, so grouping and filtering do not
 * depend on the machine. The power tests write their log to a temporary folder, and the last one
 * changes the process environment and leaves it on the recording backend.
 */
#include "network_addresses.h"
#include "power_backend.h"
#include "recording_power_backend.h"
#include "wake_on_lan_status.h"
#include "window_logic.h"

#include "temp_settings_dir.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>

#include <deque>
#include <set>

using namespace tavrimex;
using namespace tavrimex::host;
using codec::EncodableValue;

TEST(WindowLogic, CentresInTheWorkAreaWithTruncatingDivision) {
    // Rectangles are left, top, right, bottom, not position and size: {100, 100, 920, 780} is a
    // window of 820 by 680.
    struct Case {
        EdgeRect window;
        EdgeRect work;
        Position expected;
    };
    // Each result is the work area's origin plus half the space left over. In the first row that
    // is (1920 - 820) / 2 = 550 and (1040 - 680) / 2 = 180. In the last row -1081 / 2 gives -540,
    // where rounding down would give -541. The window's own position plays no part.
    const std::vector<Case> cases = {
        {{100, 100, 920, 780}, {0, 0, 1920, 1040}, {550, 180}},
        {{0, 0, 501, 601}, {0, 0, 1000, 1000}, {249, 199}},      // odd remainders truncate
        {{0, 0, 400, 300}, {1920, 40, 3840, 1080}, {2680, 410}}, // work area off the origin
        {{0, 0, 3000, 1500}, {0, 0, 1920, 1080}, {-540, -210}},  // larger than the work area
        {{0, 0, 3001, 1501}, {0, 0, 1920, 1080}, {-540, -210}},  // toward zero, not down
    };
    for (const auto& c : cases) {
        EXPECT_EQ(centeredPosition(c.window, c.work), c.expected);
    }
}

TEST(WindowLogic, OnlyAVisibleActiveUnminimizedWindowIsOnTop) {
    // The one accepted combination. Each line below changes a single field of it, which shows that
    // every field can refuse by itself.
    EXPECT_TRUE(isAppWindowOnTop({true, true, false, true}));
    EXPECT_FALSE(isAppWindowOnTop({false, true, false, true}));
    EXPECT_FALSE(isAppWindowOnTop({true, false, false, true})) << "hidden";
    EXPECT_FALSE(isAppWindowOnTop({true, true, true, true})) << "minimized";
    EXPECT_FALSE(isAppWindowOnTop({true, true, false, false})) << "another window has the focus";
}

TEST(WakeOnLanStatus, TruthTable) {
    struct Case {
        const char* name;
        std::vector<AdapterWakeInfo> adapters;
        const char* status;
        int checked;
        int properties;
    };
    // Adapter rows give name, queried, supports magic, magic on. checkedAdapters counts the
    // adapters passed in, wakeProperties those that answered and support magic packets. With none
    // of the latter the status is unknown; otherwise one that is on makes it enabled, and none on
    // makes it disabled.
    const std::vector<Case> cases = {
        {"no adapter", {}, "unknown", 0, 0},
        {"one adapter, magic supported but off", {{"eth0", true, true, false}}, "disabled", 1, 1},
        {"two adapters, one on", {{"eth0", true, true, false}, {"wlan0", true, true, true}}, "enabled", 2, 2},
        {"query refused (no CAP_NET_ADMIN)", {{"eth0", false, false, false}}, "unknown", 1, 0},
        {"driver without magic-packet wake", {{"eth0", true, false, false}}, "unknown", 1, 0},
        {"enabled bit without support is not counted", {{"eth0", true, false, true}}, "unknown", 1, 0},
    };
    for (const auto& c : cases) {
        const EncodableValue v = wakeOnLanStatusFrom(c.adapters);
        EXPECT_EQ(*v.find("status"), EncodableValue(c.status)) << c.name;
        EXPECT_EQ(*v.find("checkedAdapters"), EncodableValue(c.checked)) << c.name;
        EXPECT_EQ(*v.find("wakeProperties"), EncodableValue(c.properties)) << c.name;
    }
}

TEST(WakeOnLanStatus, OnlyHardwareEthernetOrWirelessWithAnAddressQualifies) {
    // Wireless interfaces report the Ethernet type as well, so this type test covers both. The
    // lines below break the conditions: type, real hardware, and an address that is neither empty
    // nor all zeros.
    EXPECT_TRUE(isWakeCapableAdapter(ARPHRD_ETHER, true, "52:54:00:12:34:56"));
    EXPECT_FALSE(isWakeCapableAdapter(ARPHRD_ETHER, false, "52:54:00:12:34:56")) << "virtual (veth, bridge)";
    EXPECT_FALSE(isWakeCapableAdapter(ARPHRD_LOOPBACK, true, "00:00:00:00:00:00"));
    EXPECT_FALSE(isWakeCapableAdapter(ARPHRD_ETHER, true, "00:00:00:00:00:00")) << "no hardware address";
    EXPECT_FALSE(isWakeCapableAdapter(ARPHRD_ETHER, true, ""));
    EXPECT_FALSE(isWakeCapableAdapter(ARPHRD_NONE, true, "52:54:00:12:34:56")) << "tun";
}

TEST(WakeOnLanStatus, ThisMachineAnswersAWellFormedMap) {
    const EncodableValue v = readWakeOnLanStatus();
    ASSERT_TRUE(v.isMap());
    // The outcome depends on the machine, so only the form is fixed: a known status word and two
    // integers.
    const std::set<std::string> statuses{"enabled", "disabled", "unknown"};
    ASSERT_TRUE(v.find("status") && v.find("status")->isString());
    EXPECT_TRUE(statuses.count(v.find("status")->asString()));
    EXPECT_TRUE(v.find("checkedAdapters")->isInt());
    // Adapters with a wake property are a subset of those checked.
    EXPECT_LE(v.find("wakeProperties")->asInt(), v.find("checkedAdapters")->asInt());
}

namespace {

// A hand-built getifaddrs list.
class FakeInterfaces {
public:
    // A null address has two meanings. With AF_INET the entry gets no ifa_addr at all; with
    // another family it keeps one that carries only the family, which a reader must check before
    // treating it as IPv4.
    void add(const char* name, int family, const char* address, const char* mask, unsigned flags) {
        auto& e = m_entries.emplace_back();
        e.name = name;
        e.addr.sin_family = static_cast<sa_family_t>(family);
        e.mask.sin_family = AF_INET;
        if (address) {
            inet_pton(AF_INET, address, &e.addr.sin_addr);
            inet_pton(AF_INET, mask, &e.mask.sin_addr);
        }
        e.node.ifa_flags = flags;
        e.hasAddress = address != nullptr || family != AF_INET;
    }

    // Links the entries only now, when all have been added. The nodes point into this object's
    // strings and addresses, so the list is valid only while the object lives and gains no
    // entries. Without entries the result is null.
    const ifaddrs* list() {
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            auto& e = m_entries[i];
            e.node.ifa_name = e.name.data();
            e.node.ifa_addr = e.hasAddress ? reinterpret_cast<sockaddr*>(&e.addr) : nullptr;
            e.node.ifa_netmask = reinterpret_cast<sockaddr*>(&e.mask);
            e.node.ifa_next = i + 1 < m_entries.size() ? &m_entries[i + 1].node : nullptr;
        }
        return m_entries.empty() ? nullptr : &m_entries.front().node;
    }

private:
    // Owns the storage that its ifaddrs node points to.
    struct Entry {
        std::string name;
        ifaddrs node{};
        sockaddr_in addr{};
        sockaddr_in mask{};
        bool hasAddress = false;
    };
    std::deque<Entry> m_entries;
};

} // namespace

TEST(NetworkAddresses, OneMapPerIpv4AddressGroupedByInterface) {
    FakeInterfaces fake;
    // isUp needs both flags, so wlan0, with IFF_UP alone, is expected as down.
    const unsigned upRunning = IFF_UP | IFF_RUNNING;
    fake.add("lo", AF_INET, "127.0.0.1", "255.0.0.0", upRunning | IFF_LOOPBACK);
    fake.add("eth0", AF_PACKET, nullptr, nullptr, upRunning);
    fake.add("eth0", AF_INET, "192.0.2.10", "255.255.255.0", upRunning);
    fake.add("wlan0", AF_INET, "198.51.100.7", "255.255.254.0", IFF_UP); // up but no carrier
    fake.add("eth0", AF_INET, "192.0.2.11", "255.255.255.128", upRunning);
    fake.add("eth0", AF_INET6, nullptr, nullptr, upRunning);
    fake.add("dummy0", AF_INET, nullptr, nullptr, 0); // entry without an address
    const auto list = ipv4InterfaceAddressesFrom(fake.list());
    ASSERT_TRUE(list);
    std::vector<std::string> order;
    for (const auto& m : *list) {
        order.push_back(m.find("interfaceName")->asString() + " " + m.find("address")->asString() + "/" +
                        std::to_string(m.find("prefixLength")->asInt()) +
                        (m.find("isUp")->asBool() ? " up" : " down"));
        EXPECT_EQ(*m.find("isPreferred"), EncodableValue(true));
        EXPECT_TRUE(m.find("interfaceIndex")->isInt());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"lo 127.0.0.1/8 up", "eth0 192.0.2.10/24 up",
                                               "eth0 192.0.2.11/25 up", "wlan0 198.51.100.7/23 down"}));
    EXPECT_FALSE(ipv4InterfaceAddressesFrom(nullptr)) << "no interface at all answers null";
}

TEST(NetworkAddresses, ThisMachineListsEveryIpv4AddressThatIpReports) {
    const EncodableValue answer = collectIpv4InterfaceAddresses();
    ASSERT_TRUE(answer.isList());
    // Sets, because the two sources may list addresses in a different order.
    std::set<std::string> ours;
    for (const auto& m : answer.asList()) {
        ours.insert(m.find("interfaceName")->asString() + " " + m.find("address")->asString() + "/" +
                    std::to_string(m.find("prefixLength")->asInt()));
        EXPECT_EQ(static_cast<unsigned>(m.find("interfaceIndex")->asInt()),
                  if_nametoindex(m.find("interfaceName")->asString().c_str()));
    }
    EXPECT_TRUE(ours.count("lo 127.0.0.1/8")) << "the loopback address is listed like any other";

    QProcess ip;
    ip.start(QStringLiteral("ip"), {QStringLiteral("-4"), QStringLiteral("-o"), QStringLiteral("addr")});
    if (!ip.waitForFinished(5000) || ip.exitCode() != 0) {
        GTEST_SKIP() << "ip(8) is not available to compare with";
    }
    // "2: eth0    inet 192.0.2.2/24 brd ... scope global eth0\ ..."
    std::set<std::string> theirs;
    static const QRegularExpression line(QStringLiteral("^\\d+:\\s+(\\S+)\\s+inet\\s+(\\S+)"));
    for (const QString& l : QString::fromUtf8(ip.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const auto match = line.match(l);
        if (match.hasMatch()) {
            theirs.insert((match.captured(1) + QLatin1Char(' ') + match.captured(2)).toStdString());
        }
    }
    // An empty set would mean that the pattern no longer fits the tool's output, so it stops here
    // instead of showing up as a difference in addresses.
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(ours, theirs);
}

TEST(RecordingPowerBackend, RecordsOneLinePerCallAndFailsTheNamedOnes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("power.log"));
    // The list names the calls that shall fail, by the word used in the log.
    RecordingPowerBackend backend(path, {QStringLiteral("lock"), QStringLiteral("setDisplayPower")});
    std::vector<std::string> results;
    // A failure shows the apiName of the result, which differs from the method's name: lock
    // reports LockWorkStation.
    auto collect = [&](ApiResult r) { results.push_back(r.ok ? "ok" : r.apiName + " failed"); };
    backend.sleep(collect);
    backend.lock(collect);
    backend.keepAwake(collect);
    backend.cancelKeepAwake(collect);
    backend.restart(collect);
    backend.shutdown(collect);
    backend.logout(collect);
    backend.setDisplayPower(false, collect);
    // No event loop runs in between, so each callback must have been called before its method
    // returned.
    EXPECT_EQ(results, (std::vector<std::string>{"ok", "LockWorkStation failed", "ok", "ok", "ok", "ok", "ok",
                                                 "SetDisplayPower failed"}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The two calls told to fail are in the log as well: failing changes the answer, not the
    // record.
    EXPECT_EQ(file.readAll(),
              QByteArray("sleep\nlock\nkeepAwake\ncancelKeepAwake\nrestart\nshutdown\nlogout\n"
                         "setDisplayPower off\n"));

    // The folders in this path do not exist, so the log cannot be written.
    RecordingPowerBackend unwritable(dir.filePath(QStringLiteral("missing/dir/power.log")));
    unwritable.sleep(collect);
    EXPECT_EQ(results.back(), "SetSuspendState failed")
        << "a call that was not recorded is not reported done";
}

TEST(PowerBackendSelection, AnyValueButLogindRecords) {
    // Pins the safety rule: a mistyped test setting must not reach logind.
    for (const char* value : {"recording", "Recording", "fake"}) {
        // Set before createPowerBackend, which has to see the new value on every round.
        // "Recording" differs from the first value only in case, and "fake" is no known name.
        qputenv(kPowerBackendVariable, value);
        auto backend = createPowerBackend();
        EXPECT_NE(dynamic_cast<RecordingPowerBackend*>(backend.get()), nullptr) << value;
    }
    // The environment belongs to the whole process, so tests that run later must find the
    // recording backend chosen.
    qputenv(kPowerBackendVariable, "recording");
}
