#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace tavrimex {

using Json = nlohmann::ordered_json;

// A JSON document that does not match its record: a required key missing or null, a
// value of the wrong type, or an enum name that names no value.
class MappingError : public std::runtime_error {
public:
    explicit MappingError(const std::string& message) : std::runtime_error(message) {}
};

namespace json {

// Parses bytes as JSON; syntax errors and ill-formed UTF-8 become MappingError, whose text
// is describeParseFailure's.
Json parse(const QByteArray& bytes);
// The kind of a parse failure and the byte where it happened, never the text around it
// (the parser's own message quotes what it last read): the input may be a settings file
// that holds the private key, or a peer's body, and the text ends up in a log line.
std::string describeParseFailure(const nlohmann::json::exception& failure);
// Compact UTF-8 serialisation.
QByteArray dump(const Json& value);

// Expects an object; anything else is a MappingError naming the record.
const Json& requireObject(const Json& value, const char* record);

// Reading rules: an absent key and a null value are the same thing. Required readers
// throw MappingError naming the key; optional readers give nullopt or the default.
QString requireString(const Json& object, const char* key);
std::optional<QString> optionalString(const Json& object, const char* key);
std::int64_t requireInt64(const Json& object, const char* key);
int requireInt(const Json& object, const char* key);
int intOr(const Json& object, const char* key, int fallback);
std::optional<int> optionalInt(const Json& object, const char* key);
bool requireBool(const Json& object, const char* key);
bool boolOr(const Json& object, const char* key, bool fallback);
std::optional<QStringList> optionalStringList(const Json& object, const char* key);
QStringList requireStringList(const Json& object, const char* key);

// True when the key is absent or null.
bool isAbsent(const Json& object, const char* key);

// Writers: absent optionals become null.
Json toJson(const QString& value);
Json toJson(const std::optional<QString>& value);
Json toJson(const QStringList& value);
Json toJson(const std::optional<QStringList>& value);
Json toJson(const std::optional<int>& value);

QString toQString(const std::string& utf8);

} // namespace json
} // namespace tavrimex
