#pragma once

#include "core/records/device.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tavrimex {

// This machine's type and model text.
struct DeviceInfo {
    DeviceType deviceType = DeviceType::unknown;
    QString deviceModel;

    bool operator==(const DeviceInfo&) const = default;
};

// The device-information view derived from the raw value: this build's own type (which the
// platform folder reports), the raw model.
DeviceInfo deriveDeviceInfo(const DeviceInfo& raw, DeviceType buildType);

// This computer's name, or "My Device" when the platform reports none.
QString defaultDeviceAlias();
QString defaultDeviceAlias(const QString& computerName);

// The running server as the this-device view sees it.
struct RunningServerInfo {
    int port = 0;
    QString alias;
};

// The Device describing this machine (the derived device information's type and model): "-",
// -1 and "-" for address, port and alias before the network has an address and while the
// server is stopped.
Device thisDeviceView(const QStringList& localIps, const std::optional<RunningServerInfo>& server,
                      const QString& fingerprint, const DeviceInfo& deviceInfo);

} // namespace tavrimex
