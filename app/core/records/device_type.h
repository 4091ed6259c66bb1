#pragma once

#include <QString>

namespace tavrimex {

enum class DeviceType { android, ios, mac, windows, linux, unknown, thisDevice };

inline constexpr int kDeviceTypeCount = 7;

QString deviceTypeName(DeviceType type);
// Exact comparison; any other text, a wrong case included, reads as unknown.
DeviceType deviceTypeFromName(const QString& name);
// "DeviceType.windows"
QString deviceTypeText(DeviceType type);

// Bit of a type in the hideDeviceTypes setting.
constexpr int deviceTypeBit(DeviceType type) {
    return 1 << static_cast<int>(type);
}

enum class PowerDeviceStatus { online, offline };
// "PowerDeviceStatus.online"
QString powerDeviceStatusText(PowerDeviceStatus status);

} // namespace tavrimex
