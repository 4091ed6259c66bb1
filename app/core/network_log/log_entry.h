#pragma once

#include "core/records/json_mapping.h"

#include <QDateTime>
#include <QString>

namespace tavrimex {

// One line of the network log: when it was appended (local time) and the line itself,
// which begins with its channel word ("[TCP]", "[UDP]", "[mDNS]", "[POWER]", "[Scan]").
struct LogEntry {
    QDateTime timestamp;
    QString log;

    bool operator==(const LogEntry&) const = default;
};

// {"timestamp": ISO 8601 in UTC, "log": line}; the network log itself is never stored.
Json toJson(const LogEntry& entry);
QString toString(const LogEntry& entry);

} // namespace tavrimex
