/*
 * Finds map entries by a linear scan in stored order, so the first of duplicate string keys wins,
 * and compares values deeply.
 */
#include "encodable_value.h"

namespace tavrimex::codec {

const EncodableValue* EncodableValue::find(std::string_view key) const {
    if (!isMap()) {
        return nullptr;
    }
    for (const auto& [k, v] : asMap()) {
        if (k.isString() && k.asString() == key) {
            return &v;
        }
    }
    return nullptr;
}

bool EncodableValue::operator==(const EncodableValue& other) const {
    return m_value == other.m_value;
}

} // namespace tavrimex::codec
