#pragma once

#include "core/records/device_type.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavrimex {

// DeviceType's values under the names the views compare with and default to
// (DeviceType.Unknown in QML), so that no view copies the numbers.
namespace QmlDeviceType {
Q_NAMESPACE
QML_NAMED_ELEMENT(DeviceType)

enum class Value {
    Android = int(DeviceType::android),
    Ios = int(DeviceType::ios),
    Mac = int(DeviceType::mac),
    Windows = int(DeviceType::windows),
    Linux = int(DeviceType::linux),
    Unknown = int(DeviceType::unknown),
    ThisDevice = int(DeviceType::thisDevice),
};
Q_ENUM_NS(Value)
static_assert(int(Value::ThisDevice) + 1 == kDeviceTypeCount, "every DeviceType has a name here");

} // namespace QmlDeviceType

} // namespace tavrimex
