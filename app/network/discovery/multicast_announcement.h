#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tavrimex {

// The version tag that opens every announcement.
inline constexpr char kAnnouncementTag[] = "P10";
// The third field of an announcement that tells the sender is going away.
inline constexpr char kAnnouncementExit[] = "exit";

// "P10|<fingerprint>|<port>", or "P10|<fingerprint>|exit" when no port is given.
QByteArray buildAnnouncement(const QString& fingerprint, std::optional<int> tcpPort);

// What a received datagram says.
struct ParsedAnnouncement {
    enum class Kind {
        ignored,     // too few fields, no "P" tag or our own fingerprint: dropped silently
        exit,        // the sender is going away
        endpoint,    // the sender answers HTTPS on `port`
        invalidPort, // the port field is no number in 1..65535 (`portField` holds it)
        malformed,   // not UTF-8, or no 40-hex-digit fingerprint (`error` holds the reason)
    };
    Kind kind = Kind::ignored;
    QString fingerprint;
    int port = 0;
    QString portField;
    QString error;
};

// Reads one datagram. A peer's datagram never throws: whatever is wrong with it comes back
// as a kind that the listener only logs. Fields after the third are ignored.
ParsedAnnouncement parseAnnouncement(const QByteArray& datagram, const QString& ownFingerprint);

} // namespace tavrimex
