/*
 * Builds the names and TXT data a service is published with and reads the TXT strings of a found
 * one. buildServiceTxt gets its address entry from buildIp4TxtValue, and mdnsServiceName cuts the
 * device name with truncateUtf8 to fit a DNS label. On the reading side, parseTxtStrings turns raw
 * strings into entries that txtValue looks up.
 */
#include "network/mdns/mdns_txt.h"

#include "network/discovery/ipv4_address.h"
#include "network/discovery/multicast_announcement.h"

namespace tavrimex {

std::optional<QString> buildIp4TxtValue(const QStringList& localIps) {
    QString value;
    for (const auto& address : localIps) {
        if (!isIpv4Text(address)) {
            continue;
        }
        const qsizetype grown = value.isEmpty() ? address.size() : value.size() + 1 + address.size();
        if (grown > kMaxIp4TxtLength) {
            break;
        }
        if (!value.isEmpty()) {
            value += u',';
        }
        value += address;
    }
    if (value.isEmpty()) {
        return std::nullopt;
    }
    return value;
}

TxtEntries buildServiceTxt(const QString& fingerprint, const QStringList& localIps) {
    TxtEntries entries{{QStringLiteral("v"), QString::fromLatin1(kAnnouncementTag)},
                       {QStringLiteral("fp"), fingerprint}};
    if (const auto ip4 = buildIp4TxtValue(localIps)) {
        entries.append({QStringLiteral("ip4"), *ip4});
    }
    return entries;
}

QString truncateUtf8(const QString& text, int maxBytes) {
    int bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        char32_t codePoint = text[end].unicode();
        qsizetype units = 1;
        // A surrogate pair is one code point and must stay whole; it takes two units of the
        // QString and four bytes in UTF-8. A lone surrogate counts as three bytes.
        if (text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(text[end], text[end + 1]);
            units = 2;
        }
        const int width = codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
        // With maxBytes 63 and 62 bytes used, a two-byte letter would make 64, so the text ends
        // before it.
        if (bytes + width > maxBytes) {
            break;
        }
        bytes += width;
        end += units;
    }
    return text.left(end);
}

QString mdnsServiceName(const QString& deviceName) {
    // Trimming serves the blank test alone; a name with outer spaces keeps them.
    const QString name =
        deviceName.trimmed().isEmpty() ? QString::fromLatin1(kDefaultMdnsServiceName) : deviceName;
    return truncateUtf8(name, kMaxDnsLabelBytes);
}

QString mdnsHostName(const QString& fingerprint) {
    QString hex;
    for (QChar c : fingerprint) {
        if (hex.size() == 8) {
            break;
        }
        // Skips separators and lowers the case: "AB:12:CD:34:EF" yields "ab12cd34".
        if (c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f')) {
            hex += c.toLower();
        }
    }
    if (hex.isEmpty()) {
        hex = QStringLiteral("00000000");
    }
    return QStringLiteral("tavrimex-") + hex;
}

TxtEntries parseTxtStrings(const QList<QByteArray>& strings) {
    TxtEntries entries;
    for (const auto& raw : strings) {
        const qsizetype eq = raw.indexOf('=');
        const QString key = QString::fromUtf8(eq < 0 ? raw : raw.left(eq));
        if (key.isEmpty()) {
            continue;
        }
        bool repeated = false;
        for (const auto& entry : entries) {
            repeated = repeated || entry.first.compare(key, Qt::CaseInsensitive) == 0;
        }
        if (repeated) {
            continue;
        }
        // A null value marks a key that came without "="; txtValue reports it as no value.
        entries.append({key, eq < 0 ? QString() : QString::fromUtf8(raw.mid(eq + 1))});
    }
    return entries;
}

std::optional<QString> txtValue(const TxtEntries& entries, const QString& key) {
    for (const auto& entry : entries) {
        if (entry.first.compare(key, Qt::CaseInsensitive) == 0) {
            if (entry.second.isNull()) {
                return std::nullopt;
            }
            return entry.second;
        }
    }
    return std::nullopt;
}

} // namespace tavrimex
