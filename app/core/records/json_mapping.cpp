/*
 * Reads typed values out of JSON objects and turns Qt values into JSON, reporting mismatches as
 * MappingError. Every keyed reader goes through find(), which merges absent and null, and then
 * checks the type; integers pass through asInt64() and, where an int is wanted, asInt() as well.
 * Types are not converted into each other: a number in quotes is an error, not a number. Texts
 * cross between the two sides as UTF-8.
 */
#include "core/records/json_mapping.h"

#include <limits>

namespace tavrimex::json {

namespace {

// Puts the key after the message, as in: missing required key "port". It never returns, which is
// why callers can use their pointer right after the null check.
[[noreturn]] void fail(const char* key, const char* what) {
    throw MappingError(std::string(what) + " \"" + key + "\"");
}

// The result points into object, so it is valid only while object lives and stays unchanged.
const Json* find(const Json& object, const char* key) {
    if (!object.is_object()) {
        throw MappingError("expected a JSON object");
    }
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

std::int64_t asInt64(const Json& value, const char* key) {
    // The parser stores non-negative integers as unsigned, and is_number_integer() is true for
    // them too, so they are range-checked first. Without this, 9223372036854775808 would come out
    // negative.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
            fail(key, "integer out of range for");
        }
        return std::int64_t(u);
    }
    // Floating-point numbers end here, even whole ones such as 5.0.
    if (!value.is_number_integer()) {
        fail(key, "expected an integer for");
    }
    return value.get<std::int64_t>();
}

int asInt(const Json& value, const char* key) {
    const std::int64_t v = asInt64(value, key);
    // Compared in 64 bits before narrowing: 2147483648 is refused and does not turn into
    // -2147483648.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        fail(key, "integer out of range for");
    }
    return int(v);
}

QStringList asStringList(const Json& value, const char* key) {
    if (!value.is_array()) {
        fail(key, "expected a list of texts for");
    }
    QStringList list;
    list.reserve(qsizetype(value.size()));
    // One item that is not a text, null included, fails the whole list.
    for (const auto& item : value) {
        if (!item.is_string()) {
            fail(key, "expected a list of texts for");
        }
        list.push_back(toQString(item.get_ref<const std::string&>()));
    }
    return list;
}

} // namespace

Json parse(const QByteArray& bytes) {
    try {
        // The length bounds the input, so a zero byte does not end it early; empty input is a
        // syntax error.
        return Json::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const Json::exception& e) {
        throw MappingError("invalid JSON: " + describeParseFailure(e));
    }
}

// Uses the failure's type, position and id, but not what(). For {"a":} the result is: syntax error
// at byte 6 (json error 101).
std::string describeParseFailure(const nlohmann::json::exception& failure) {
    std::string kind = "error";
    if (const auto* syntax = dynamic_cast<const nlohmann::json::parse_error*>(&failure)) {
        kind = "syntax error at byte " + std::to_string(syntax->byte);
    } else if (dynamic_cast<const nlohmann::json::out_of_range*>(&failure)) {
        kind = "number out of range";
    }
    return kind + " (json error " + std::to_string(failure.id) + ")";
}

// Writes no indentation, and keeps non-ASCII characters as UTF-8 instead of escaping them.
QByteArray dump(const Json& value) {
    // Replace rather than throw on text that is not valid UTF-8; our own strings never are.
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

const Json& requireObject(const Json& value, const char* record) {
    if (!value.is_object()) {
        throw MappingError(std::string("expected a JSON object for ") + record);
    }
    return value;
}

bool isAbsent(const Json& object, const char* key) {
    return find(object, key) == nullptr;
}

QString requireString(const Json& object, const char* key) {
    const Json* v = find(object, key);
    if (!v) {
        fail(key, "missing required key");
    }
    if (!v->is_string()) {
        fail(key, "expected a text for");
    }
    return toQString(v->get_ref<const std::string&>());
}

std::optional<QString> optionalString(const Json& object, const char* key) {
    const Json* v = find(object, key);
    if (!v) {
        return std::nullopt;
    }
    if (!v->is_string()) {
        fail(key, "expected a text for");
    }
    return toQString(v->get_ref<const std::string&>());
}

std::int64_t requireInt64(const Json& object, const char* key) {
    const Json* v = find(object, key);
    if (!v) {
        fail(key, "missing required key");
    }
    return asInt64(*v, key);
}

int requireInt(const Json& object, const char* key) {
    const Json* v = find(object, key);
    if (!v) {
        fail(key, "missing required key");
    }
    return asInt(*v, key);
}

// The fallback stands in for an absent or null value only; a wrong type or a number too large for
// int still throws.
int intOr(const Json& object, const char* key, int fallback) {
    const Json* v = find(object, key);
    return v ? asInt(*v, key) : fallback;
}

std::optional<int> optionalInt(const Json& object, const char* key) {
    const Json* v = find(object, key);
    if (!v) {
        return std::nullopt;
    }
    return asInt(*v, key);
}

bool requireBool(const Json& object, const char* key) {
    const Json* v = find(object, key);
    if (!v) {
        fail(key, "missing required key");
    }
    // The numbers 0 and 1 and the text "true" are refused as well.
    if (!v->is_boolean()) {
        fail(key, "expected a boolean for");
    }
    return v->get<bool>();
}

bool boolOr(const Json& object, const char* key, bool fallback) {
    const Json* v = find(object, key);
    if (!v) {
        return fallback;
    }
    if (!v->is_boolean()) {
        fail(key, "expected a boolean for");
    }
    return v->get<bool>();
}

std::optional<QStringList> optionalStringList(const Json& object, const char* key) {
    const Json* v = find(object, key);
    if (!v) {
        return std::nullopt;
    }
    return asStringList(*v, key);
}

QStringList requireStringList(const Json& object, const char* key) {
    const Json* v = find(object, key);
    if (!v) {
        fail(key, "missing required key");
    }
    return asStringList(*v, key);
}

Json toJson(const QString& value) {
    return Json(value.toStdString());
}

// The readers take null as absent, so a missing value survives writing and reading back.
Json toJson(const std::optional<QString>& value) {
    return value ? toJson(*value) : Json(nullptr);
}

Json toJson(const QStringList& value) {
    // An empty list becomes [], which stays distinct from the null written for an absent one.
    Json list = Json::array();
    for (const QString& item : value) {
        list.push_back(item.toStdString());
    }
    return list;
}

Json toJson(const std::optional<QStringList>& value) {
    return value ? toJson(*value) : Json(nullptr);
}

Json toJson(const std::optional<int>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// The size is passed along so that a zero byte inside the text does not cut it short.
QString toQString(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

} // namespace tavrimex::json
