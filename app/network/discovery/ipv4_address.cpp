/*
 * Converts between dotted IPv4 text and 32-bit values and answers range questions on those values.
 * parseIpv4 does the reading for the whole set: the yes/no checks turn its empty result into
 * false, while the subnet helpers go through ipv4ToInt and throw. A /24 is found by masking off
 * the last byte, and no state is kept between calls.
 */
#include "network/discovery/ipv4_address.h"

namespace tavrimex {

namespace {

// A decimal part of a dotted address: one to three digits, at most 255.
std::optional<quint32> parseOctet(QStringView part) {
    // The length limit keeps the sum below at 999 or less, so it cannot overflow. Leading zeros
    // pass and count as decimal: "010" is 10.
    if (part.isEmpty() || part.size() > 3) {
        return std::nullopt;
    }
    quint32 value = 0;
    for (QChar c : part) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<quint32>(c.unicode() - u'0');
    }
    if (value > 255) {
        return std::nullopt;
    }
    return value;
}

} // namespace

Ipv4FormatError::Ipv4FormatError(const QString& text)
    : std::invalid_argument(QStringLiteral("Invalid IPv4 address: %1").arg(text).toStdString()) {}

std::optional<quint32> parseIpv4(const QString& text) {
    const auto parts = QStringView(text).split(u'.');
    // split() keeps empty parts, so "1..2.3" gets past this count and is refused by parseOctet
    // instead.
    if (parts.size() != 4) {
        return std::nullopt;
    }
    quint32 value = 0;
    for (const auto& part : parts) {
        const auto octet = parseOctet(part);
        if (!octet) {
            return std::nullopt;
        }
        value = (value << 8) | *octet;
    }
    return value;
}

quint32 ipv4ToInt(const QString& text) {
    const auto value = parseIpv4(text);
    if (!value) {
        throw Ipv4FormatError(text);
    }
    return *value;
}

QString ipv4FromInt(quint32 value) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg((value >> 24) & 0xFF)
        .arg((value >> 16) & 0xFF)
        .arg((value >> 8) & 0xFF)
        .arg(value & 0xFF);
}

bool isIpv4Text(const QString& text) {
    return parseIpv4(text).has_value();
}

bool isPrivateIpv4(const QString& text) {
    const auto value = parseIpv4(text);
    if (!value) {
        return false;
    }
    const quint32 a = *value >> 24;
    const quint32 b = (*value >> 16) & 0xFF;
    return a == 10 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168);
}

bool isLinkLocalIpv4Text(const QString& text) {
    const auto value = parseIpv4(text);
    // Compares the upper two bytes at once: 169 * 256 + 254 = 43518.
    return value && (*value >> 16) == ((169u << 8) | 254u);
}

bool isScannableHost(const QString& text) {
    const auto value = parseIpv4(text);
    if (!value) {
        return false;
    }
    const quint32 last = *value & 0xFF;
    return last != 0 && last != 255;
}

QStringList onePerSubnet(const QStringList& addresses) {
    QStringList result;
    QSet<quint32> seen;
    for (const auto& address : addresses) {
        const quint32 subnet = ipv4ToInt(address) & 0xFFFFFF00u;
        if (!seen.contains(subnet)) {
            seen.insert(subnet);
            result.append(address);
        }
    }
    return result;
}

QStringList subnetSweepHosts(const QString& interfaceAddress, const QSet<QString>& excluded) {
    const quint32 base = ipv4ToInt(interfaceAddress) & 0xFFFFFF00u;
    QStringList hosts;
    for (quint32 host = 1; host <= 254; ++host) {
        const QString address = ipv4FromInt(base + host);
        if (address != interfaceAddress && !excluded.contains(address)) {
            hosts.append(address);
        }
    }
    if (hosts.isEmpty()) {
        hosts.append(interfaceAddress);
    }
    return hosts;
}

} // namespace tavrimex
