/*
 * Finds, normalises and logs MAC addresses and builds the wake-up packet from one. All of these go
 * through normalizeMac(), so valid addresses compare and print in a single form: lower-case pairs
 * joined by colons.
 */
#include "core/records/mac_address.h"

#include <QRegularExpression>

namespace tavrimex {

std::optional<QString> normalizeMac(const QString& text) {
    QString digits;
    digits.reserve(12);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')) {
            digits.append(c.toLower());
        }
    }
    // Hex letters in surrounding words count too: "MAC " before an address adds a and c, which
    // makes 14 digits and gives nothing.
    if (digits.size() != 12) {
        return std::nullopt;
    }
    QString result;
    for (int i = 0; i < 12; i += 2) {
        if (i > 0) {
            result.append(QLatin1Char(':'));
        }
        result.append(digits.mid(i, 2));
    }
    return result;
}

QStringList extractMacAddresses(const QString& text) {
    // The checks at both ends refuse a match that starts or stops inside a longer run of hex
    // digits.
    static const QRegularExpression pattern(
        QStringLiteral("(?<![0-9a-fA-F])([0-9a-fA-F]{2}[:-]){5}[0-9a-fA-F]{2}(?![0-9a-fA-F])"));
    QStringList found;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const std::optional<QString> mac = normalizeMac(it.next().captured(0));
        // Repeats are looked for after normalising, so an address written once with '-' and once
        // with ':' is kept once.
        if (!mac || *mac == QLatin1String("00:00:00:00:00:00") ||
            *mac == QLatin1String("ff:ff:ff:ff:ff:ff") || found.contains(*mac)) {
            continue;
        }
        found.append(*mac);
    }
    return found;
}

QByteArray buildMagicPacket(const QString& macText) {
    const std::optional<QString> mac = normalizeMac(macText);
    if (!mac) {
        throw MacFormatError("Invalid MAC address", macText);
    }
    // Twelve digits decode to six bytes, so the packet comes to 6 + 16 * 6 = 102 bytes.
    const QByteArray address = QByteArray::fromHex(QString(*mac).remove(QLatin1Char(':')).toLatin1());
    QByteArray packet(6, char(0xFF));
    packet.reserve(102);
    for (int i = 0; i < 16; ++i) {
        packet.append(address);
    }
    return packet;
}

QString macForLog(const QString& macText) {
    return normalizeMac(macText).value_or(macText);
}

QString macsForLog(const QStringList& macTexts) {
    QStringList parts;
    for (const QString& mac : macTexts) {
        parts.append(macForLog(mac));
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace tavrimex
