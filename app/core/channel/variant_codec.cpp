/*
 * Translates values between Qt's QVariant and the codec's own value tree, one switch for each
 * direction. HostChannel::invokeMethod runs its arguments through toEncodable before sending and
 * the decoded answer through fromEncodable. Both recurse into lists and maps, so one unsupported
 * value deep inside throws out of the whole conversion and no partial result comes back. A round
 * trip keeps the content but not always the Qt type: a float returns as a double, a QStringList as
 * a QVariantList and a QVariantHash as a QVariantMap.
 */
#include "core/channel/variant_codec.h"

#include "core/channel/host_channel.h"

#include <QByteArray>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>

#include <limits>

namespace tavrimex {

using codec::EncodableValue;

namespace {

// Serves both QVariantMap and QVariantHash. It needs the explicit iterator because a range-for
// over a Qt map yields the values without their keys.
template <typename Map> EncodableValue mapToEncodable(const Map& map) {
    codec::EncodableMap out;
    out.reserve(static_cast<std::size_t>(map.size()));
    for (auto it = map.begin(); it != map.end(); ++it) {
        out.emplace_back(EncodableValue(it.key().toStdString()), toEncodable(it.value()));
    }
    return out;
}

} // namespace

EncodableValue toEncodable(const QVariant& value) {
    // A variant with a type but no value also goes out as null, not as that type's zero.
    if (!value.isValid() || value.isNull()) {
        return {};
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return static_cast<std::int64_t>(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong u = value.toULongLong();
        // Checked before the cast: 9223372036854775807 passes, while one more would turn negative
        // as a signed 64-bit value.
        if (u > static_cast<qulonglong>(std::numeric_limits<std::int64_t>::max())) {
            throw HostChannelError("integer too large for the channel");
        }
        return static_cast<std::int64_t>(u);
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString().toStdString();
    case QMetaType::QByteArray: {
        const QByteArray b = value.toByteArray();
        return codec::EncodableBytes(b.begin(), b.end());
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        codec::EncodableList out;
        // toList() also turns a QStringList into variants, so its items take the string case.
        for (const QVariant& item : value.toList()) {
            out.push_back(toEncodable(item));
        }
        return out;
    }
    case QMetaType::QVariantMap:
        return mapToEncodable(value.toMap());
    case QMetaType::QVariantHash:
        return mapToEncodable(value.toHash());
    default:
        throw HostChannelError(std::string("value of type ") + value.typeName() +
                               " cannot be sent to the host");
    }
}

QVariant fromEncodable(const EncodableValue& value) {
    switch (value.type()) {
    case EncodableValue::Type::null:
        return {};
    case EncodableValue::Type::boolean:
        return value.asBool();
    case EncodableValue::Type::integer: {
        const std::int64_t n = value.asInt();
        // 2147483647 comes back as an int but 2147483648 as a qlonglong, so a caller that compares
        // type ids must expect both.
        if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()) {
            return static_cast<int>(n);
        }
        return static_cast<qlonglong>(n);
    }
    case EncodableValue::Type::floating:
        return value.asDouble();
    case EncodableValue::Type::string:
        return QString::fromStdString(value.asString());
    case EncodableValue::Type::bytes: {
        const auto& b = value.asBytes();
        return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
    }
    case EncodableValue::Type::list: {
        QVariantList out;
        for (const auto& item : value.asList()) {
            out.push_back(fromEncodable(item));
        }
        return out;
    }
    case EncodableValue::Type::map: {
        QVariantMap out;
        for (const auto& [key, item] : value.asMap()) {
            if (!key.isString()) {
                throw HostChannelError("the host answered a map with a key that is not a string");
            }
            // The result is ordered by key, not as the host sent it, and a repeated key keeps its
            // last value.
            out.insert(QString::fromStdString(key.asString()), fromEncodable(item));
        }
        return out;
    }
    }
    return {};
}

} // namespace tavrimex
