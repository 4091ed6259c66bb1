/*
 * Covers the ways a MAC address is read and used: normalising one address, picking addresses out
 * of free text, building the wake packet and printing a list for the log. Normalising is lenient
 * about separators, whereas extraction accepts only colon or dash pairs because it scans text full
 * of other hex digits. The results share one form, lower case with colons.
 */
#include "core/records/mac_address.h"

#include <gtest/gtest.h>

using namespace tavrimex;

namespace {

TEST(NormalizeMac, AcceptsAnySeparatorsAndNeedsTwelveDigits) {
    const QString expected = QStringLiteral("00:1a:2b:3c:4d:5e");
    for (const char* text : {"00-1A-2B-3C-4D-5E", "00:1a:2b:3c:4d:5e", "001A.2B3C.4D5E", "001a2b3c4d5e",
                             " 00 1A 2B 3C 4D 5E "}) {
        EXPECT_EQ(normalizeMac(QString::fromLatin1(text)), expected) << text;
    }
    // Ten digits, fourteen digits, no digits and letters outside the hex range all give an empty
    // optional instead of a partial address.
    for (const char* text : {"00:1a:2b:3c:4d", "00:1a:2b:3c:4d:5e:6f", "", "zz:zz:zz:zz:zz:zz"}) {
        EXPECT_FALSE(normalizeMac(QString::fromLatin1(text)).has_value()) << text;
    }
}

// Both separators may be mixed within one address. The first two spellings normalise to the same
// address, which is reported once, and the results keep the order of first appearance.
TEST(ExtractMacAddresses, FindsPairedAddressesOnly) {
    EXPECT_EQ(extractMacAddresses(
                  QStringLiteral("eth0 00-1A-2B-3C-4D-5E and 00:1a:2b:3c:4d:5e, wlan a4:B1-c2:d3-e4:f5")),
              (QStringList{QStringLiteral("00:1a:2b:3c:4d:5e"), QStringLiteral("a4:b1:c2:d3:e4:f5")}));
    // A seventh hex digit or a leading one makes it no address.
    EXPECT_TRUE(extractMacAddresses(QStringLiteral("0a:1b:2c:3d:4e:5f6")).isEmpty());
    EXPECT_TRUE(extractMacAddresses(QStringLiteral("b0a:1b:2c:3d:4e:5f")).isEmpty());
    // The all-zero and all-ones addresses name no single adapter, so they are dropped even though
    // their form is right.
    EXPECT_TRUE(extractMacAddresses(QStringLiteral("00:00:00:00:00:00 FF-FF-FF-FF-FF-FF")).isEmpty());
    // normalizeMac would take both of these spellings, but in running text they are ignored.
    EXPECT_TRUE(extractMacAddresses(QStringLiteral("001a2b3c4d5e 00.1a.2b.3c.4d.5e")).isEmpty());
}

TEST(ExtractMacAddresses, ReadsGetmacCsvOutput) {
    // What "getmac /fo csv /nh" prints: connection, adapter, physical address, transport.
    const QString output = QStringLiteral(
        "\"Ethernet\",\"Intel(R) Ethernet Connection (7) I219-V\",\"00-1A-2B-3C-4D-5E\","
        "\"\\Device\\Tcpip_{4D36E972-E325-11CE-BFC1-08002BE10318}\"\r\n"
        "\"Wi-Fi\",\"Intel(R) Wi-Fi 6 AX201 160MHz\",\"A4-B1-C2-D3-E4-F5\",\"Media disconnected\"\r\n"
        "\"Bluetooth Network Connection\",\"Bluetooth Device (Personal Area "
        "Network)\",\"N/A\",\"Disconnected\"\r\n"
        "\"vEthernet (WSL)\",\"Hyper-V Virtual Ethernet "
        "Adapter\",\"00-15-5D-00-00-00\",\"\\Device\\Tcpip_{AB}\"\r\n"
        "\"Ethernet 2\",\"Intel(R) Ethernet Connection (7) I219-V\",\"00-1A-2B-3C-4D-5E\",\"Disabled\"\r\n"
        "\n");
    // The GUID has no run of six hex pairs and "N/A" has no digits, so neither adds an entry. The
    // second I219-V row repeats a known address. An address that merely ends in zeros is kept.
    EXPECT_EQ(extractMacAddresses(output),
              (QStringList{QStringLiteral("00:1a:2b:3c:4d:5e"), QStringLiteral("a4:b1:c2:d3:e4:f5"),
                           QStringLiteral("00:15:5d:00:00:00")}));
    EXPECT_TRUE(extractMacAddresses(QStringLiteral("\nERROR: The command could not be run.\r\n")).isEmpty());
}

TEST(MagicPacket, SixFfThenTheAddressSixteenTimes) {
    const QByteArray packet = buildMagicPacket(QStringLiteral("00-1A-2B-3C-4D-5E"));
    // Six leading bytes plus 16 copies of the six-byte address make 6 + 96 = 102.
    ASSERT_EQ(packet.size(), 102);
    EXPECT_EQ(packet.left(6), QByteArray(6, char(0xFF)));
    const QByteArray mac = QByteArray::fromHex("001a2b3c4d5e");
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(packet.mid(6 + 6 * i, 6), mac) << i;
    }
    try {
        // The message stays generic, and the rejected text travels separately in input(), exactly
        // as the caller passed it.
        buildMagicPacket(QStringLiteral("00:1a:2b"));
        ADD_FAILURE() << "an invalid address built a packet";
    } catch (const MacFormatError& error) {
        EXPECT_STREQ(error.what(), "Invalid MAC address");
        EXPECT_EQ(error.input(), QStringLiteral("00:1a:2b"));
    }
}

// An entry that cannot be normalised is printed as it came, so one bad address neither fails the
// call nor vanishes from the log.
TEST(MacForLog, NormalisesValidAndKeepsInvalid) {
    EXPECT_EQ(macsForLog({QStringLiteral("00-1A-2B-3C-4D-5E"), QStringLiteral("garbage")}),
              QStringLiteral("00:1a:2b:3c:4d:5e, garbage"));
}

} // namespace
