/*
 * Checks the text datagrams with which installations announce themselves, in both directions. A
 * datagram is split at the bars into a version, a fingerprint and a port or the word exit, and
 * parsing sorts it into a kind instead of throwing, so a listener can pass in whatever arrives.
 * The receiver's own fingerprint is an input, because its announcements may come back to it.
 */
#include "network/discovery/multicast_announcement.h"

#include <gtest/gtest.h>

using namespace tavrimex;
using Kind = ParsedAnnouncement::Kind;

namespace {
const QString kOwn = QStringLiteral("aa11aa11aa11aa11aa11aa11aa11aa11aa11aa11");
const QString kPeer = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
} // namespace

TEST(MulticastAnnouncementTest, BuildsEndpointAndExitDatagrams) {
    EXPECT_EQ(buildAnnouncement(kPeer, 41285),
              QByteArray("P10|0123456789abcdef0123456789abcdef01234567|41285"));
    // A missing port is what turns the announcement into a goodbye.
    EXPECT_EQ(buildAnnouncement(kPeer, std::nullopt),
              QByteArray("P10|0123456789abcdef0123456789abcdef01234567|exit"));
}

TEST(MulticastAnnouncementTest, ParsesWhatPeersSend) {
    struct Case {
        QByteArray datagram;
        Kind kind;
        int port;
    };
    const QByteArray peer = kPeer.toUtf8();
    // The kinds separate foreign traffic from damaged announcements: another prefix or a missing
    // third field is ignored, a bad fingerprint is malformed, and a good fingerprint with an
    // unusable port is invalidPort. Extra fields after the port do no harm. In all kinds but
    // endpoint the port is 0.
    const Case cases[] = {
        {"P10|" + peer + "|41285", Kind::endpoint, 41285},
        {"P11|" + peer + "|8443|extra|fields", Kind::endpoint, 8443},
        {"P10|" + peer + "|exit", Kind::exit, 0},
        {"P10|" + peer + "|0", Kind::invalidPort, 0},
        {"P10|" + peer + "|70000", Kind::invalidPort, 0},
        {"P10|" + peer + "|bye", Kind::invalidPort, 0},
        {"P10|" + peer + "|", Kind::invalidPort, 0},
        {"X1|" + peer + "|41285", Kind::ignored, 0},
        {"P10|" + peer, Kind::ignored, 0},
        {"P10|" + kOwn.toUtf8() + "|41285", Kind::ignored, 0}, // our own announcement
        {"", Kind::ignored, 0},
        {QByteArray("P10|\xff\xfe|41285"), Kind::malformed, 0},
        // Only a 40-hex-digit fingerprint names a peer (regression: any text became a record).
        {"P10|" + peer.toUpper() + "|41285", Kind::endpoint, 41285},
        {"P10|" + peer.left(39) + "|41285", Kind::malformed, 0},
        {"P10|" + peer + "0|41285", Kind::malformed, 0},
        {"P10|" + peer.left(39) + "g|exit", Kind::malformed, 0},
        {"P10||41285", Kind::malformed, 0},
        {"P10|" + QByteArray(60000, 'a') + "|41285", Kind::malformed, 0},
    };
    for (const auto& c : cases) {
        const auto parsed = parseAnnouncement(c.datagram, kOwn);
        EXPECT_EQ(parsed.kind, c.kind) << c.datagram.toStdString();
        EXPECT_EQ(parsed.port, c.port) << c.datagram.toStdString();
    }
    // The port is 0 here, but the text as received and the sender's fingerprint survive, so a
    // caller can still say who sent what.
    const auto invalid = parseAnnouncement("P10|" + peer + "|70000", kOwn);
    EXPECT_EQ(invalid.portField, QStringLiteral("70000"));
    EXPECT_EQ(invalid.fingerprint, kPeer);
    // The byte C3 opens a two-byte UTF-8 sequence that the bar does not complete, so decoding
    // fails and leaves an error text.
    EXPECT_FALSE(parseAnnouncement(QByteArray("P10|\xc3|1"), kOwn).error.isEmpty());
}

// Fault: the parser kept the sender's case, so one peer could be listed twice.
TEST(MulticastAnnouncementTest, FingerprintsAreLowerCased) {
    const QByteArray upper = kPeer.toUpper().toUtf8();
    const auto parsed = parseAnnouncement("P10|" + upper + "|41285", kOwn);
    EXPECT_EQ(parsed.kind, Kind::endpoint);
    EXPECT_EQ(parsed.fingerprint, kPeer);
    EXPECT_EQ(parseAnnouncement("P10|" + upper + "|exit", kOwn).fingerprint, kPeer);
    // Our own announcement stays ignored whatever case it comes back in.
    EXPECT_EQ(parseAnnouncement("P10|" + kOwn.toUpper().toUtf8() + "|41285", kOwn).kind, Kind::ignored);
}
