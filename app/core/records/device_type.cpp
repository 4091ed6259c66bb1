/*
 * Turns device types and online states into texts, and type names back into types, the latter two
 * ways through one table indexed by the enum value.
 */
#include "core/records/device_type.h"

#include <array>

namespace tavrimex {

namespace {
// Must stay in the order of DeviceType: windows is 3 and picks the fourth name. Device records
// hold these names, so after a rename the older records would read as unknown.
constexpr std::array<const char*, kDeviceTypeCount> kTypeNames = {
    "android", "ios", "mac", "windows", "linux", "unknown", "thisDevice"};
}

QString deviceTypeName(DeviceType type) {
    return QString::fromLatin1(kTypeNames[size_t(type)]);
}

DeviceType deviceTypeFromName(const QString& name) {
    for (size_t i = 0; i < kTypeNames.size(); ++i) {
        if (name == QLatin1String(kTypeNames[i])) {
            return static_cast<DeviceType>(i);
        }
    }
    return DeviceType::unknown;
}

QString deviceTypeText(DeviceType type) {
    return QStringLiteral("DeviceType.") + deviceTypeName(type);
}

QString powerDeviceStatusText(PowerDeviceStatus status) {
    return QStringLiteral("PowerDeviceStatus.") +
           (status == PowerDeviceStatus::online ? QStringLiteral("online") : QStringLiteral("offline"));
}

} // namespace tavrimex
