/*
 * Parses the text of a custom scan range into a pair of 32-bit addresses, and expands such a pair
 * into dotted text.
 */
#include "network/discovery/scan_ip_range.h"

#include "network/discovery/ipv4_address.h"

namespace tavrimex {

std::optional<ScanIpRange> parseScanIpRange(const QString& text) {
    const QStringList pieces = text.split(u'-');
    if (pieces.size() != 2) {
        return std::nullopt;
    }
    const QString first = pieces[0].trimmed();
    const QString second = pieces[1].trimmed();
    const auto start = parseIpv4(first);
    if (!start) {
        return std::nullopt;
    }
    quint32 end = 0;
    if (!second.contains(u'.')) {
        // The short form replaces the last number; it must be a number of its own, so
        // "192.168.0.10-300" is refused rather than wrapped to .44.
        const auto last = parseIpv4(QStringLiteral("0.0.0.") + second);
        if (!last) {
            return std::nullopt;
        }
        end = (*start & 0xFFFFFF00u) | *last;
    } else {
        const auto full = parseIpv4(second);
        if (!full) {
            return std::nullopt;
        }
        end = *full;
    }
    const ScanIpRange range{*start, end};
    // The order test is needed beside the size test: an end one below the start gives a size of 0,
    // which would pass the limit.
    if (end < *start || range.size() > kMaxScanRangeAddresses) {
        return std::nullopt;
    }
    return range;
}

QStringList scanRangeAddresses(const ScanIpRange& range) {
    QStringList addresses;
    addresses.reserve(static_cast<qsizetype>(range.size()));
    for (quint64 value = range.start; value <= range.end; ++value) {
        addresses.append(ipv4FromInt(static_cast<quint32>(value)));
    }
    return addresses;
}

} // namespace tavrimex
