#pragma once

#include "core/records/device_type.h"
#include "core/records/json_mapping.h"
#include "core/records/power_action.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tavrimex {

enum class PowerHistoryDirection { incoming, outgoing, local };
enum class PowerHistoryResult { performed, ignored, failed };

QString powerHistoryDirectionName(PowerHistoryDirection direction);
QString powerHistoryResultName(PowerHistoryResult result);
// Exact comparison; no match gives none.
std::optional<PowerHistoryDirection> powerHistoryDirectionFromName(const QString& name);
std::optional<PowerHistoryResult> powerHistoryResultFromName(const QString& name);
// "PowerHistoryDirection.incoming", "PowerHistoryResult.performed"
QString powerHistoryDirectionText(PowerHistoryDirection direction);
QString powerHistoryResultText(PowerHistoryResult result);

// One recorded power action. `id` is a version-1 UUID as 32 lower-case hex digits;
// `timestamp` is in UTC.
struct PowerHistoryEntry {
    QString id;
    PowerAction action = PowerAction::wake;
    PowerHistoryDirection direction = PowerHistoryDirection::local;
    PowerHistoryResult result = PowerHistoryResult::performed;
    QDateTime timestamp;
    std::optional<QString> fingerprint;
    std::optional<QString> alias;
    std::optional<DeviceType> deviceType;
    std::optional<QString> ip;
    std::optional<int> seconds;
    std::optional<int> statusCode;
    std::optional<QString> reason;

    bool operator==(const PowerHistoryEntry&) const = default;
};

// "2025-03-14T08:05:09.042Z": UTC, three fractional digits.
QString historyTimestampText(const QDateTime& timestamp);

// The twelve keys in field order, absent optionals as null.
Json toJson(const PowerHistoryEntry& entry);
// The five keys from id to timestamp are required; a numeric timestamp is milliseconds
// since the epoch. Throws MappingError.
PowerHistoryEntry powerHistoryEntryFromJson(const Json& json);

QString toString(const PowerHistoryEntry& entry);

} // namespace tavrimex
