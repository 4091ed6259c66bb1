#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tavrimex {

// The largest custom scan range accepted: a /16. Every address of a range is listed and
// probed, so an unbounded range would exhaust memory and flood the network.
inline constexpr quint64 kMaxScanRangeAddresses = 65536;

// An inclusive range of IPv4 addresses (32-bit values).
struct ScanIpRange {
    quint32 start = 0;
    quint32 end = 0;

    quint64 size() const { return quint64(end) - quint64(start) + 1; }
    bool operator==(const ScanIpRange&) const = default;
};

// Reads a custom scan range in one of two forms: A.B.C.D-E (E replaces the last number)
// or A.B.C.D-W.X.Y.Z; blanks around either piece are allowed. Every number must be 0..255,
// the end must not lie before the start and the range may hold at most
// kMaxScanRangeAddresses addresses; anything else is no range.
std::optional<ScanIpRange> parseScanIpRange(const QString& text);

// Every address of the range as dotted text, in order.
QStringList scanRangeAddresses(const ScanIpRange& range);

} // namespace tavrimex
