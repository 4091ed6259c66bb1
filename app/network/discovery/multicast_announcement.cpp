/*
 * Writes and reads the short text datagrams by which installations say where they answer or that
 * they are leaving. Reading runs its checks in a fixed order: encoding, field count and tag,
 * fingerprint, own sender, then the last field. The first check that settles the matter decides
 * the kind, and the fingerprint and port field are filled in only once the sender is known to be
 * another installation.
 */
#include "network/discovery/multicast_announcement.h"

#include "core/identity/pem.h"

#include <QStringDecoder>
#include <QStringList>

#include <algorithm>

namespace tavrimex {

namespace {

// A certificate fingerprint is the hex SHA-1 of the certificate: 40 digits. Anything else
// in a datagram is refused before it becomes a presence record or a verification, so a
// sender cannot park large or countless made-up names in this installation's memory.
constexpr int kFingerprintHexDigits = 40;

bool isFingerprintText(const QString& text) {
    if (text.size() != kFingerprintHexDigits) {
        return false;
    }
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
}

} // namespace

QByteArray buildAnnouncement(const QString& fingerprint, std::optional<int> tcpPort) {
    const QString last = tcpPort ? QString::number(*tcpPort) : QString::fromLatin1(kAnnouncementExit);
    return (QString::fromLatin1(kAnnouncementTag) + u'|' + fingerprint + u'|' + last).toUtf8();
}

ParsedAnnouncement parseAnnouncement(const QByteArray& datagram, const QString& ownFingerprint) {
    ParsedAnnouncement result;
    // Stateless makes a character cut off at the end of the datagram an error instead of a
    // remainder kept for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens on this conversion to QString, so hasError() has a meaning only after
    // it.
    const QString text = decoder.decode(datagram);
    if (decoder.hasError()) {
        result.kind = ParsedAnnouncement::Kind::malformed;
        result.error = QStringLiteral("Invalid UTF-8 in multicast datagram");
        return result;
    }
    const QStringList fields = text.split(u'|');
    // Only the leading P of the tag is compared, so a tag such as "P11" is read too. The result
    // still has its default kind, ignored.
    if (fields.size() < 3 || !fields[0].startsWith(u'P')) {
        return result;
    }
    if (!isFingerprintText(fields[1])) {
        result.kind = ParsedAnnouncement::Kind::malformed;
        result.error = QStringLiteral("Invalid fingerprint in multicast datagram");
        return result;
    }
    const QString fingerprint = normalizeFingerprint(fields[1]);
    if (fingerprint == normalizeFingerprint(ownFingerprint)) {
        return result;
    }
    result.fingerprint = fingerprint;
    result.portField = fields[2];
    if (fields[2] == QLatin1String(kAnnouncementExit)) {
        result.kind = ParsedAnnouncement::Kind::exit;
        return result;
    }
    bool ok = false;
    const int port = fields[2].toInt(&ok);
    // "0", "70000", "80a" and an empty field all end as invalidPort, with the fingerprint still
    // set.
    if (ok && port >= 1 && port <= 65535) {
        result.kind = ParsedAnnouncement::Kind::endpoint;
        result.port = port;
    } else {
        result.kind = ParsedAnnouncement::Kind::invalidPort;
    }
    return result;
}

} // namespace tavrimex
