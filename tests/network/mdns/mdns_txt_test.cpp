/*
 * Checks both directions of the TXT data: building the values and names that are published, and
 * parsing received strings back into entries. Much of it concerns size limits, where a value must
 * be cut at a whole address or a whole character and never in the middle of one.
 */
#include "network/mdns/mdns_txt.h"

#include <gtest/gtest.h>

using namespace tavrimex;

TEST(MdnsTxtTest, Ip4ValueJoinsAddressesUpToTheLimit) {
    EXPECT_EQ(buildIp4TxtValue({QStringLiteral("192.168.1.20"), QStringLiteral("10.0.0.5")}),
              QStringLiteral("192.168.1.20,10.0.0.5"));
    // Without a usable IPv4 address the result is no value at all, not an empty string.
    EXPECT_FALSE(buildIp4TxtValue({}));
    EXPECT_FALSE(buildIp4TxtValue({QStringLiteral("fe80::1"), QStringLiteral("junk")}));

    QStringList twenty;
    for (int i = 0; i < 20; ++i) {
        twenty.append(QStringLiteral("192.168.100.%1").arg(100 + i)); // 15 characters each
    }
    const auto value = buildIp4TxtValue(twenty);
    ASSERT_TRUE(value);
    // Fifteen addresses of 15 characters and 14 commas make 239. A sixteenth would bring the value
    // to 255, which together with "ip4=" exceeds the 255 bytes a TXT string can hold.
    EXPECT_EQ(value->size(), 239);
    EXPECT_EQ(value->count(u',') + 1, 15);
    // Stops at the first address that does not fit: a shorter one after it is not tried.
    QStringList longThenShort = twenty.mid(0, 16);
    // On its own this address would fit, as 239 plus a comma and 7 characters is 247.
    longThenShort.append(QStringLiteral("1.2.3.4"));
    EXPECT_EQ(buildIp4TxtValue(longThenShort), value);
}

TEST(MdnsTxtTest, ServiceTxtInPublishingOrder) {
    const auto txt = buildServiceTxt(QStringLiteral("abcd"), {QStringLiteral("10.0.0.5")});
    ASSERT_EQ(txt.size(), 3);
    EXPECT_EQ(txt[0], qMakePair(QStringLiteral("v"), QStringLiteral("P10")));
    EXPECT_EQ(txt[1], qMakePair(QStringLiteral("fp"), QStringLiteral("abcd")));
    EXPECT_EQ(txt[2], qMakePair(QStringLiteral("ip4"), QStringLiteral("10.0.0.5")));
    // With no address the ip4 entry is left out instead of being published empty.
    EXPECT_EQ(buildServiceTxt(QStringLiteral("abcd"), {}).size(), 2);
}

TEST(MdnsTxtTest, ServiceNameFallsBackAndFitsOneLabel) {
    EXPECT_EQ(mdnsServiceName(QStringLiteral("   ")), QStringLiteral("Tavrimex"));
    EXPECT_EQ(mdnsServiceName(QString()), QStringLiteral("Tavrimex"));
    // Blanks count only when deciding on the fallback; a real name keeps its outer spaces.
    EXPECT_EQ(mdnsServiceName(QStringLiteral(" Office PC ")), QStringLiteral(" Office PC "));
    EXPECT_EQ(mdnsServiceName(QString(70, u'a')).toUtf8().size(), 63);
    // 31 two-byte letters and a four-byte emoji: the emoji would cross byte 63, so it goes.
    const QString mixed = QString(31, QChar(0x00E9)) + QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString cut = mdnsServiceName(mixed);
    EXPECT_EQ(cut, QString(31, QChar(0x00E9)));
    // The text is 2 + 4 bytes long. A limit of 5 would split the last character, so it is dropped
    // whole, while 6 fits exactly.
    EXPECT_EQ(truncateUtf8(QString::fromUtf8("ab\xF0\x9F\x98\x80"), 5), QStringLiteral("ab"));
    EXPECT_EQ(truncateUtf8(QString::fromUtf8("ab\xF0\x9F\x98\x80"), 6),
              QString::fromUtf8("ab\xF0\x9F\x98\x80"));
    // Two characters of three bytes each: a limit of 4 leaves room for one.
    EXPECT_EQ(truncateUtf8(QString::fromUtf8("\xE2\x82\xAC\xE2\x82\xAC"), 4),
              QString::fromUtf8("\xE2\x82\xAC"));
}

TEST(MdnsTxtTest, HostNameFromFingerprint) {
    EXPECT_EQ(mdnsHostName(QStringLiteral("0A1B2C3D4E5F")), QStringLiteral("tavrimex-0a1b2c3d"));
    // Separators are removed before the first eight digits are taken, so the colons do not use up
    // any of them.
    EXPECT_EQ(mdnsHostName(QStringLiteral("AB:CD:EF:01:23")), QStringLiteral("tavrimex-abcdef01"));
}

TEST(MdnsTxtTest, ParsesTxtStrings) {
    // Keys match without regard to case and the first one wins, so "fp=ignored" is dropped, as is
    // the string with an empty key. That leaves five of the seven.
    const auto entries = parseTxtStrings(
        {"v=P10", "FP=abc", "fp=ignored", "flag", "=novalue", "ip4=10.0.0.5,10.0.0.6", "empty="});
    EXPECT_EQ(txtValue(entries, QStringLiteral("v")), QStringLiteral("P10"));
    EXPECT_EQ(txtValue(entries, QStringLiteral("fp")), QStringLiteral("abc"));
    EXPECT_EQ(txtValue(entries, QStringLiteral("ip4")), QStringLiteral("10.0.0.5,10.0.0.6"));
    // A key without "=" is kept as an entry but has no value, so this lookup looks the same as a
    // missing key. "empty=" differs: its value is present and empty.
    EXPECT_FALSE(txtValue(entries, QStringLiteral("flag")));
    EXPECT_EQ(txtValue(entries, QStringLiteral("empty")), QString());
    EXPECT_FALSE(txtValue(entries, QStringLiteral("missing")));
    EXPECT_EQ(entries.size(), 5);
}
