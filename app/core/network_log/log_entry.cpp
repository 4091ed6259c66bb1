/*
 * Writes a network log line as JSON, with its time in UTC, or as text, with the time as the entry
 * holds it.
 */
#include "core/network_log/log_entry.h"

namespace tavrimex {

Json toJson(const LogEntry& entry) {
    Json json = Json::object();
    json["timestamp"] = json::toJson(entry.timestamp.toUTC().toString(Qt::ISODateWithMs));
    json["log"] = json::toJson(entry.log);
    return json;
}

QString toString(const LogEntry& entry) {
    return QStringLiteral("LogEntry(timestamp: %1, log: %2)")
        .arg(entry.timestamp.toString(Qt::ISODateWithMs), entry.log);
}

} // namespace tavrimex
