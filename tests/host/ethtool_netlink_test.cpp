/*
 * Builds ethtool netlink messages byte by byte and checks how parseWolAnswer, wolGetRequest and
 * adapterWakeInfoFrom deal with them, then puts the same question to the running kernel. Small
 * writers stack up: integers go into attributes, attributes into message bodies, and wolReply or
 * errorReply gives a whole reply that parse reads with the expected family and sequence. The
 * kernel tests open real sockets, in this process, in a forked child without privileges and inside
 * a network namespace. The wake-setting test stands a temporary folder in for an adapter's sysfs
 * directory.
 */
#include "ethtool_netlink.h"
#include "wake_on_lan_status.h"

#include "netns.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <grp.h>
#include <linux/ethtool.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace tavrimex::host;
using Kind = WolAnswer::Kind;

namespace {

// Generic netlink assigns family ids at run time, so the parser takes the id as an argument. The
// value here only has to differ from control message types such as the 2 in errorReply.
constexpr std::uint16_t kFamily = 0x1c;
constexpr std::uint32_t kSequence = 7;

// Low byte first: 0x8001 becomes 01 80. Netlink integers are in host byte order, so these bytes
// describe a little-endian machine.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(std::uint8_t(v & 0xff));
    out.push_back(std::uint8_t(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // The low half goes first as well, so 8 is written as 08 00 00 00.
    put16(out, std::uint16_t(v & 0xffff));
    put16(out, std::uint16_t(v >> 16));
}
void attribute(std::vector<std::uint8_t>& out, std::uint16_t type, const std::vector<std::uint8_t>& body) {
    // The length covers the 4-byte attribute header and the body but not the padding: "enp3s0"
    // with its terminator is 7 bytes, the field says 11, and 12 bytes are written.
    put16(out, std::uint16_t(4 + body.size()));
    put16(out, type);
    out.insert(out.end(), body.begin(), body.end());
    // Padding is measured on the whole buffer, not on this attribute, so the buffer must already
    // be a multiple of 4 long when the attribute starts. Empty buffers and the 4-byte command
    // header both meet that.
    while (out.size() % 4 != 0) {
        out.push_back(0);
    }
}
std::vector<std::uint8_t> u32(std::uint32_t v) {
    std::vector<std::uint8_t> out;
    put32(out, v);
    return out;
}
// Writes the 16-byte netlink header (length, type, flags, sequence, port id) and then the body.
// The length counts the header too, so a 56-byte body gives 72.
std::vector<std::uint8_t> message(std::uint16_t type, std::uint32_t sequence,
                                  const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> out;
    put32(out, std::uint32_t(16 + body.size()));
    put16(out, type);
    put16(out, 0);
    put32(out, sequence);
    put32(out, 0);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A WOL_GET reply laid out as the kernel sends it for a driver that supports PHY and magic-packet
// wake: the request header echoed (index, name), then the modes as a compact bitset of 8 bits.
std::vector<std::uint8_t> wolReply(std::uint32_t supported, std::uint32_t enabled, bool withModes = true,
                                   std::uint8_t command = 9) {
    std::vector<std::uint8_t> header;
    attribute(header, 1, u32(2));                            // ETHTOOL_A_HEADER_DEV_INDEX
    attribute(header, 2, {'e', 'n', 'p', '3', 's', '0', 0}); // ETHTOOL_A_HEADER_DEV_NAME
    std::vector<std::uint8_t> modes;
    attribute(modes, 2, u32(8));         // ETHTOOL_A_BITSET_SIZE
    attribute(modes, 4, u32(enabled));   // ETHTOOL_A_BITSET_VALUE
    attribute(modes, 5, u32(supported)); // ETHTOOL_A_BITSET_MASK
    // The generic netlink header: command, version and two reserved bytes. Its 4 bytes also keep
    // the attributes that follow aligned.
    std::vector<std::uint8_t> body{command, 1, 0, 0};
    // The top bit marks a nested attribute, so type 1 travels as 0x8001 and a reader must mask
    // that bit before comparing types.
    attribute(body, 1 | 0x8000, header); // ETHTOOL_A_WOL_HEADER, nested
    if (withModes) {
        attribute(body, 2 | 0x8000, modes); // ETHTOOL_A_WOL_MODES, nested
    }
    return message(kFamily, kSequence, body);
}

// An error message holds the negated errno and then the header of the request it answers. ENODEV,
// 19, is written as ed ff ff ff; an error of 0 is a plain acknowledgement.
std::vector<std::uint8_t> errorReply(int error, std::uint32_t sequence = kSequence) {
    std::vector<std::uint8_t> body = u32(std::uint32_t(-error));
    const auto request = message(kFamily, sequence, {});
    body.insert(body.end(), request.begin(), request.end());
    return message(2, sequence, body); // NLMSG_ERROR
}

WolAnswer parse(const std::vector<std::uint8_t>& bytes) {
    return parseWolAnswer(bytes.data(), bytes.size(), kFamily, kSequence);
}

} // namespace

TEST(EthtoolNetlinkParse, ReadsTheKernelsAnswersAndRejectsWhatIsNotOne) {
    // Bits 0 and 5, together 0x21, which fits the 8-bit set that wolReply declares.
    constexpr std::uint32_t phyAndMagic = WAKE_PHY | WAKE_MAGIC;
    auto truncated = wolReply(phyAndMagic, WAKE_MAGIC);
    // Takes 6 of the 8 bytes of the last attribute, while the length in the message header still
    // promises the full 72.
    truncated.resize(truncated.size() - 6);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        WolAnswer expected;
    };
    // Expected answers list kind, supported modes, enabled modes and error. An errno sent by the
    // kernel is kept as it came; EPROTO marks bytes that do not answer this request. An
    // acknowledgement belongs there too, because it reports success without any modes to read.
    const std::vector<Case> cases = {
        {"magic supported and on",
         wolReply(phyAndMagic, WAKE_MAGIC),
         {Kind::answered, phyAndMagic, WAKE_MAGIC, 0}},
        {"magic supported, nothing on", wolReply(phyAndMagic, 0), {Kind::answered, phyAndMagic, 0, 0}},
        {"driver without Wake-on-LAN", errorReply(EOPNOTSUPP), {Kind::notSupported, 0, 0, EOPNOTSUPP}},
        {"privilege refused", errorReply(EPERM), {Kind::refused, 0, 0, EPERM}},
        {"no such interface", errorReply(ENODEV), {Kind::failed, 0, 0, ENODEV}},
        {"acknowledgement without a reply", errorReply(0), {Kind::failed, 0, 0, EPROTO}},
        {"answer to another request", errorReply(EOPNOTSUPP, kSequence + 1), {Kind::failed, 0, 0, EPROTO}},
        {"reply without modes", wolReply(phyAndMagic, 0, false), {Kind::failed, 0, 0, EPROTO}},
        {"another command's reply", wolReply(phyAndMagic, 0, true, 2), {Kind::failed, 0, 0, EPROTO}},
        {"cut short", truncated, {Kind::failed, 0, 0, EPROTO}},
        {"empty", {}, {Kind::failed, 0, 0, EPROTO}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse(c.bytes), c.expected) << c.name;
    }
    // What the host makes of an answer.
    const AdapterWakeInfo on = adapterWakeInfoFrom("enp3s0", parse(wolReply(phyAndMagic, WAKE_MAGIC)));
    EXPECT_TRUE(on.queried && on.supportsMagic && on.magicEnabled);
    // The driver did answer, so the adapter counts as queried, but a PHY wake bit must not pass
    // for magic-packet support.
    const AdapterWakeInfo phyOnly = adapterWakeInfoFrom("enp3s0", parse(wolReply(WAKE_PHY, WAKE_PHY)));
    EXPECT_TRUE(phyOnly.queried && !phyOnly.supportsMagic && !phyOnly.magicEnabled);
}

TEST(EthtoolNetlinkParse, RequestNamesTheInterfaceAndAsksForCompactBitsets) {
    const std::vector<std::uint8_t> request = wolGetRequest(kFamily, kSequence, "enp3s0");
    std::vector<std::uint8_t> header;
    attribute(header, 2, {'e', 'n', 'p', '3', 's', '0', 0}); // ETHTOOL_A_HEADER_DEV_NAME
    // Without this flag the kernel lists the bits one by one in nested attributes, which is not
    // the layout wolReply builds.
    attribute(header, 3, u32(1));                            // ETHTOOL_A_HEADER_FLAGS: compact bitsets
    std::vector<std::uint8_t> body{9, 1, 0, 0};              // ETHTOOL_MSG_WOL_GET, version 1
    attribute(body, 1 | 0x8000, header);
    auto expected = message(kFamily, kSequence, body);
    // Flags follow the 4 length bytes and 2 type bytes, so byte 6 is their low byte; message
    // leaves it at 0.
    expected[6] = 1; // NLM_F_REQUEST
    EXPECT_EQ(request, expected);
}

namespace {

// Runs `query` in a child process that has given up root (uid and gid "nobody", no groups), so its
// capabilities are gone as for any desktop user; gives the answer's kind, or nothing when the
// child could not be made.
template <typename Query> std::optional<Kind> unprivileged(Query query) {
    const pid_t child = ::fork();
    if (child < 0) {
        return std::nullopt;
    }
    if (child == 0) {
        // Groups and gid go before the uid: once the uid is no longer root, the process may not
        // change the other two. Someone who is not root to begin with skips the drop.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                                 ::setresuid(65534, 65534, 65534) != 0)) {
            ::_exit(100);
        }
        ::_exit(static_cast<int>(query()));
    }
    int status = 0;
    // The kind travels as the exit status. Anything above 3 means no answer, which covers the 100
    // of a failed drop; a kind with a larger value would need this bound raised.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 3) {
        return std::nullopt;
    }
    return static_cast<Kind>(WEXITSTATUS(status));
}

} // namespace

TEST(EthtoolNetlinkKernel, TellsNoWakeOnLanFromNoSuchInterfaceAndFromNoPrivilege) {
    auto link = EthtoolNetlink::open();
    ASSERT_TRUE(link) << "this kernel has ethtool netlink (CONFIG_ETHTOOL_NETLINK)";
    EXPECT_NE(link->familyId(), 0);
    // Loopback has no Wake-on-LAN: the driver's own answer, told apart from a name that is not there.
    EXPECT_EQ(link->queryWol("lo").kind, Kind::notSupported);
    // At 14 characters the name fits the 15 an interface name may have, so the error comes from
    // the lookup and not from the length.
    const WolAnswer missing = link->queryWol("tvx-no-such-if");
    EXPECT_EQ(missing.kind, Kind::failed);
    EXPECT_EQ(missing.error, ENODEV);

    // Without CAP_NET_ADMIN both interfaces refuse before the driver is asked: what every desktop
    // user meets, and why the host then reads the device's wake setting instead.
    const auto byNetlink = unprivileged([] {
        // Opens its socket after the privileges are gone, as a desktop process would. A failed
        // open reads as failed, so it cannot pass for the refusal expected below.
        auto own = EthtoolNetlink::open();
        return own ? queryAdapterWol(&*own, "lo").kind : Kind::failed;
    });
    const auto byIoctl = unprivileged([] { return queryWolByIoctl("lo").kind; });
    ASSERT_TRUE(byNetlink && byIoctl) << "could not run an unprivileged child";
    EXPECT_EQ(*byNetlink, Kind::refused);
    EXPECT_EQ(*byIoctl, Kind::refused);
}

// Fault: a desktop user's query was refused, and every adapter read as unknown.
TEST(WakeOnLanStatus, AnUnprivilegedUserReadsTheDevicesWakeSetting) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // A null wakeup leaves the file out, while an empty string writes a file with only a newline;
    // both must read as no setting.
    const auto adapter = [&](const char* name, const char* wakeup) {
        const std::filesystem::path dir = std::filesystem::path(root.path().toStdString()) / name;
        std::filesystem::create_directories(dir / "device" / "power");
        if (wakeup) {
            // The stream is a temporary that closes at the end of this statement, so the text is
            // in the file before anyone reads it.
            std::ofstream(dir / "device" / "power" / "wakeup") << wakeup << "\n";
        }
        return dir;
    };
    EXPECT_EQ(deviceWakeupSetting(adapter("enp1", "enabled")), std::optional<bool>(true));
    EXPECT_EQ(deviceWakeupSetting(adapter("enp2", "disabled")), std::optional<bool>(false));
    EXPECT_EQ(deviceWakeupSetting(adapter("enp3", nullptr)), std::nullopt);
    EXPECT_EQ(deviceWakeupSetting(adapter("enp4", "")), std::nullopt);

    const WolAnswer refused{Kind::refused, 0, 0, EPERM};
    // Magic is supported but off, so pairing this with a device that may wake shows which source
    // decides.
    const WolAnswer answered{Kind::answered, WAKE_PHY | WAKE_MAGIC, 0, 0};
    struct Case {
        const char* name;
        WolAnswer answer;
        std::optional<bool> wakeup;
        bool queried, supportsMagic, magicEnabled;
    };
    // Only a refusal falls back on the device setting, which then stands for both support and
    // state. With notSupported the setting is ignored even when it is true.
    const std::vector<Case> cases = {
        {"refused, device may wake", refused, true, true, true, true},
        {"refused, device may not wake", refused, false, true, true, false},
        {"refused, no wake setting", refused, std::nullopt, false, false, false},
        {"the driver's answer wins over the device setting", answered, true, true, true, false},
        {"no Wake-on-LAN stays so", {Kind::notSupported, 0, 0, EOPNOTSUPP}, true, false, false, false},
    };
    for (const auto& c : cases) {
        const AdapterWakeInfo info = adapterWakeInfoFrom("enp1", c.answer, c.wakeup);
        EXPECT_EQ(info.queried, c.queried) << c.name;
        EXPECT_EQ(info.supportsMagic, c.supportsMagic) << c.name;
        EXPECT_EQ(info.magicEnabled, c.magicEnabled) << c.name;
    }
    EXPECT_EQ(*wakeOnLanStatusFrom({adapterWakeInfoFrom("enp1", refused, true)}).find("status"),
              tavrimex::codec::EncodableValue("enabled"));
}

TEST(EthtoolNetlinkKernel, AsksAnInterfaceOfANamespaceItOpenedIn) {
    TAVRIMEX_SKIP_WITHOUT_NETNS();
    QString error;
    auto pair = tavrimex::test::NetnsPair::create(&error);
    ASSERT_TRUE(pair) << error.toStdString();
    const std::string veth = pair->interfaceA().toStdString();
    // Declared outside the block so that the socket outlives the stay in the namespace; the
    // queries below run after it has ended.
    std::optional<EthtoolNetlink> link;
    {
        tavrimex::test::ScopedNetns inside(pair->nameA());
        ASSERT_TRUE(inside.ok());
        link = EthtoolNetlink::open();
    }
    ASSERT_TRUE(link);
    // The socket keeps the namespace it was opened in: the veth end is there, and veth has no
    // Wake-on-LAN; the other end lives elsewhere and is not found.
    EXPECT_EQ(link->queryWol(veth).kind, Kind::notSupported);
    EXPECT_EQ(link->queryWol(pair->interfaceB().toStdString()).error, ENODEV);
    const AdapterWakeInfo info = adapterWakeInfoFrom(veth, link->queryWol(veth));
    EXPECT_FALSE(info.queried);
}
