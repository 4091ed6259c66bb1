#pragma once

#include "core/records/device.h"
#include "core/records/device_type.h"
#include "core/records/json_mapping.h"
#include "core/records/power_action.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tavrimex {

// The protocol tag every installation of this build describes itself with.
inline const QString kProtocolVersion = QStringLiteral("P10");

// A peer's description is accepted when its version text begins with a capital P.
bool isAcceptedProtocolVersion(const QString& version);

// An installation's description of itself: the body of hello, the answer of info and
// hello, and the `info` of a pairing request.
struct RegisterDto {
    QString alias;
    std::optional<QString> deviceModel;
    std::optional<DeviceType> deviceType;
    QString fingerprint;
    std::optional<int> port;
    QString version;
    // Sent only when the sender allows Wake-on-LAN; an empty list travels as null.
    std::optional<QStringList> macAddresses;
    // What the sender lets the receiver do.
    int allowedPowerActions = kDefaultAllowedActions;
    bool allowWakeOnLan = true;

    bool operator==(const RegisterDto&) const = default;
};

Json toJson(const RegisterDto& dto);
// Throws MappingError on a missing or null required key or a value of the wrong type.
RegisterDto registerDtoFromJson(const Json& json);

// The Device a peer's description stands for, seen at `ip`; the description's port
// when it lies in 1..65535, else the fallback port.
Device deviceFromRegisterDto(const RegisterDto& dto, const QString& ip, int fallbackPort);

} // namespace tavrimex
