#include "network/discovery/multicast_announcement.h"

#include "core/identity/pem.h"

#include <QStringDecoder>
#include <QStringList>

namespace tavrimex {

QByteArray buildAnnouncement(const QString& fingerprint, std::optional<int> tcpPort) {
    const QString last = tcpPort ? QString::number(*tcpPort) : QString::fromLatin1(kAnnouncementExit);
    return (QString::fromLatin1(kAnnouncementTag) + u'|' + fingerprint + u'|' + last).toUtf8();
}

ParsedAnnouncement parseAnnouncement(const QByteArray& datagram, const QString& ownFingerprint) {
    ParsedAnnouncement result;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(datagram);
    if (decoder.hasError()) {
        result.kind = ParsedAnnouncement::Kind::malformed;
        result.error = QStringLiteral("Invalid UTF-8 in multicast datagram");
        return result;
    }
    const QStringList fields = text.split(u'|');
    if (fields.size() < 3 || !fields[0].startsWith(u'P')) {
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
    if (ok && port >= 1 && port <= 65535) {
        result.kind = ParsedAnnouncement::Kind::endpoint;
        result.port = port;
    } else {
        result.kind = ParsedAnnouncement::Kind::invalidPort;
    }
    return result;
}

} // namespace tavrimex
