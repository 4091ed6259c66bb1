/*
 * Builds this machine's own description: its type and model, a default alias, and a Device that
 * stands for it in the same form as a peer. The functions keep no state and fill gaps with fixed
 * placeholders.
 */
#include "core/records/device_info.h"

#include <QSysInfo>

namespace tavrimex {

DeviceInfo deriveDeviceInfo(const DeviceInfo& raw, DeviceType buildType) {
    return {buildType, raw.deviceModel};
}

QString defaultDeviceAlias(const QString& computerName) {
    const QString trimmed = computerName.trimmed();
    // A name made only of spaces counts as none.
    return trimmed.isEmpty() ? QStringLiteral("My Device") : trimmed;
}

QString defaultDeviceAlias() {
    return defaultDeviceAlias(QSysInfo::machineHostName());
}

// Address and server are filled in independently: with a local address but no server, the result
// has that address, port -1 and alias "-".
Device thisDeviceView(const QStringList& localIps, const std::optional<RunningServerInfo>& server,
                      const QString& fingerprint, const DeviceInfo& deviceInfo) {
    Device d;
    d.ip = localIps.isEmpty() ? QStringLiteral("-") : localIps.first();
    d.port = server ? server->port : -1;
    d.fingerprint = fingerprint;
    d.alias = server ? server->alias : QStringLiteral("-");
    d.deviceModel = deviceInfo.deviceModel;
    d.deviceType = deviceInfo.deviceType;
    d.macAddresses = std::nullopt;
    d.allowedPowerActions = kDefaultAllowedActions;
    d.allowWakeOnLan = true;
    return d;
}

} // namespace tavrimex
