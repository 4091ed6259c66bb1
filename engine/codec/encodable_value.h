#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tavrimex::codec {

class EncodableValue;

using EncodableList = std::vector<EncodableValue>;
// Maps keep their entries in the order they were written; keys may be any value.
using EncodableMap = std::vector<std::pair<EncodableValue, EncodableValue>>;
using EncodableBytes = std::vector<std::uint8_t>;

// One value of the standard method codec. Integers are one kind here: the codec writes them as
// 32-bit when they fit and as 64-bit otherwise, and reads both widths back into this kind.
class EncodableValue {
public:
    enum class Type { null, boolean, integer, floating, string, bytes, list, map };

    EncodableValue() = default;
    EncodableValue(std::nullptr_t) {}
    EncodableValue(bool value) : m_value(value) {}
    EncodableValue(int value) : m_value(std::int64_t{value}) {}
    EncodableValue(std::int64_t value) : m_value(value) {}
    EncodableValue(double value) : m_value(value) {}
    EncodableValue(std::string value) : m_value(std::move(value)) {}
    EncodableValue(const char* value) : m_value(std::string(value)) {}
    EncodableValue(std::string_view value) : m_value(std::string(value)) {}
    EncodableValue(EncodableBytes value) : m_value(std::move(value)) {}
    EncodableValue(EncodableList value) : m_value(std::move(value)) {}
    EncodableValue(EncodableMap value) : m_value(std::move(value)) {}

    Type type() const { return static_cast<Type>(m_value.index()); }
    bool isNull() const { return type() == Type::null; }
    bool isBool() const { return type() == Type::boolean; }
    bool isInt() const { return type() == Type::integer; }
    bool isDouble() const { return type() == Type::floating; }
    bool isString() const { return type() == Type::string; }
    bool isBytes() const { return type() == Type::bytes; }
    bool isList() const { return type() == Type::list; }
    bool isMap() const { return type() == Type::map; }

    // Accessors: only valid for the matching type (checked with the is* functions first).
    bool asBool() const { return std::get<bool>(m_value); }
    std::int64_t asInt() const { return std::get<std::int64_t>(m_value); }
    double asDouble() const { return std::get<double>(m_value); }
    const std::string& asString() const { return std::get<std::string>(m_value); }
    const EncodableBytes& asBytes() const { return std::get<EncodableBytes>(m_value); }
    const EncodableList& asList() const { return std::get<EncodableList>(m_value); }
    const EncodableMap& asMap() const { return std::get<EncodableMap>(m_value); }
    EncodableList& asList() { return std::get<EncodableList>(m_value); }
    EncodableMap& asMap() { return std::get<EncodableMap>(m_value); }

    // The value stored under a string key of a map; null when this is not a map or has no such key.
    const EncodableValue* find(std::string_view key) const;

    bool operator==(const EncodableValue& other) const;

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, EncodableBytes, EncodableList,
                 EncodableMap>
        m_value;
};

} // namespace tavrimex::codec
