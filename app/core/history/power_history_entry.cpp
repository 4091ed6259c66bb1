/*
 * Turns a power history entry into JSON and back, and into one readable line. Writing goes from
 * the enums through their name functions into toJson; powerHistoryEntryFromJson looks the same
 * names up again and throws MappingError on the first required value it cannot use. The two sides
 * have to change together, or entries already stored stop loading.
 */
#include "core/history/power_history_entry.h"

#include <QStringList>
#include <QTimeZone>

namespace tavrimex {

namespace {

// An absent value prints as null and an empty text as nothing, so the two stay apart. The type is
// tested at compile time because QString::number takes no QString.
template <typename T> QString optionalText(const std::optional<T>& value) {
    if (!value) {
        return QStringLiteral("null");
    }
    if constexpr (std::is_same_v<T, QString>) {
        return *value;
    } else {
        return QString::number(*value);
    }
}

// Takes both forms of a stored time: an integer counts milliseconds since the epoch, a text is ISO
// 8601. A number with a fraction is neither and ends in the text error below.
QDateTime parseTimestamp(const Json& object) {
    const auto it = object.find("timestamp");
    if (it == object.end() || it->is_null()) {
        throw MappingError("missing \"timestamp\"");
    }
    if (it->is_number_integer()) {
        return QDateTime::fromMSecsSinceEpoch(it->get<qint64>()); // local time
    }
    if (!it->is_string()) {
        throw MappingError("expected a date-time text for \"timestamp\"");
    }
    const QString text = json::toQString(it->get_ref<const std::string&>());
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        throw MappingError("invalid date-time for \"timestamp\"");
    }
    // An offset in the text is resolved here: 09:05:09.042+01:00 becomes 08:05:09.042 UTC. A text
    // without an offset counts as local time.
    return parsed.toUTC();
}

} // namespace

// The last enumerator leaves through the return after the switch, so a value outside the
// enumeration also comes out as "local". With no default label, compilers can warn about a new
// enumerator that has no case.
QString powerHistoryDirectionName(PowerHistoryDirection direction) {
    switch (direction) {
    case PowerHistoryDirection::incoming:
        return QStringLiteral("incoming");
    case PowerHistoryDirection::outgoing:
        return QStringLiteral("outgoing");
    case PowerHistoryDirection::local:
        break;
    }
    return QStringLiteral("local");
}

QString powerHistoryResultName(PowerHistoryResult result) {
    switch (result) {
    case PowerHistoryResult::performed:
        return QStringLiteral("performed");
    case PowerHistoryResult::ignored:
        return QStringLiteral("ignored");
    case PowerHistoryResult::failed:
        break;
    }
    return QStringLiteral("failed");
}

std::optional<PowerHistoryDirection> powerHistoryDirectionFromName(const QString& name) {
    // Searching through the writing function keeps a single table of names. A new enumerator must
    // join this list too, or its stored name gives none and the entry is refused on reading.
    for (auto d :
         {PowerHistoryDirection::incoming, PowerHistoryDirection::outgoing, PowerHistoryDirection::local}) {
        if (powerHistoryDirectionName(d) == name) {
            return d;
        }
    }
    return std::nullopt;
}

std::optional<PowerHistoryResult> powerHistoryResultFromName(const QString& name) {
    for (auto r : {PowerHistoryResult::performed, PowerHistoryResult::ignored, PowerHistoryResult::failed}) {
        if (powerHistoryResultName(r) == name) {
            return r;
        }
    }
    return std::nullopt;
}

QString powerHistoryDirectionText(PowerHistoryDirection direction) {
    return QStringLiteral("PowerHistoryDirection.") + powerHistoryDirectionName(direction);
}

QString powerHistoryResultText(PowerHistoryResult result) {
    return QStringLiteral("PowerHistoryResult.") + powerHistoryResultName(result);
}

QString historyTimestampText(const QDateTime& timestamp) {
    // The conversion has to come before the Z, which declares the digits to be UTC. An invalid
    // time gives a bare "Z", which parseTimestamp refuses, so an entry needs a valid time before
    // it is written.
    return timestamp.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

Json toJson(const PowerHistoryEntry& e) {
    Json json = Json::object();
    json["id"] = json::toJson(e.id);
    json["action"] = json::toJson(powerActionName(e.action));
    json["direction"] = json::toJson(powerHistoryDirectionName(e.direction));
    json["result"] = json::toJson(powerHistoryResultName(e.result));
    json["timestamp"] = json::toJson(historyTimestampText(e.timestamp));
    json["fingerprint"] = json::toJson(e.fingerprint);
    json["alias"] = json::toJson(e.alias);
    json["deviceType"] = e.deviceType ? json::toJson(deviceTypeName(*e.deviceType)) : Json(nullptr);
    json["ip"] = json::toJson(e.ip);
    json["seconds"] = json::toJson(e.seconds);
    json["statusCode"] = json::toJson(e.statusCode);
    json["reason"] = json::toJson(e.reason);
    return json;
}

PowerHistoryEntry powerHistoryEntryFromJson(const Json& json) {
    json::requireObject(json, "PowerHistoryEntry");
    PowerHistoryEntry e;
    e.id = json::requireString(json, "id");
    const QString action = json::requireString(json, "action");
    const auto parsedAction = powerActionFromName(action);
    if (!parsedAction) {
        throw MappingError("unknown value for \"action\"");
    }
    e.action = *parsedAction;
    const auto direction = powerHistoryDirectionFromName(json::requireString(json, "direction"));
    if (!direction) {
        throw MappingError("unknown value for \"direction\"");
    }
    e.direction = *direction;
    const auto result = powerHistoryResultFromName(json::requireString(json, "result"));
    if (!result) {
        throw MappingError("unknown value for \"result\"");
    }
    e.result = *result;
    e.timestamp = parseTimestamp(json);
    e.fingerprint = json::optionalString(json, "fingerprint");
    e.alias = json::optionalString(json, "alias");
    // Without a text the field keeps its empty default and deviceTypeFromName is not called.
    if (const auto type = json::optionalString(json, "deviceType")) {
        e.deviceType = deviceTypeFromName(*type);
    }
    e.ip = json::optionalString(json, "ip");
    e.seconds = json::optionalInt(json, "seconds");
    e.statusCode = json::optionalInt(json, "statusCode");
    e.reason = json::optionalString(json, "reason");
    return e;
}

QString toString(const PowerHistoryEntry& e) {
    // Texts go in unquoted: this line is for reading, and toJson gives the form that can be loaded
    // again.
    const QStringList fields = {
        QStringLiteral("id: ") + e.id,
        QStringLiteral("action: PowerAction.") + powerActionName(e.action),
        QStringLiteral("direction: ") + powerHistoryDirectionText(e.direction),
        QStringLiteral("result: ") + powerHistoryResultText(e.result),
        QStringLiteral("timestamp: ") + historyTimestampText(e.timestamp),
        QStringLiteral("fingerprint: ") + optionalText(e.fingerprint),
        QStringLiteral("alias: ") + optionalText(e.alias),
        QStringLiteral("deviceType: ") +
            (e.deviceType ? deviceTypeText(*e.deviceType) : QStringLiteral("null")),
        QStringLiteral("ip: ") + optionalText(e.ip),
        QStringLiteral("seconds: ") + optionalText(e.seconds),
        QStringLiteral("statusCode: ") + optionalText(e.statusCode),
        QStringLiteral("reason: ") + optionalText(e.reason),
    };
    return QStringLiteral("PowerHistoryEntry(") + fields.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace tavrimex
