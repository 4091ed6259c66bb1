#include "network/protocol/register_dto.h"

#include "core/identity/pem.h"
#include "core/records/peer_text.h"

namespace tavrimex {

bool isAcceptedProtocolVersion(const QString& version) {
    return version.startsWith(QLatin1Char('P'));
}

Json toJson(const RegisterDto& dto) {
    Json json = Json::object();
    json["alias"] = json::toJson(dto.alias);
    json["deviceModel"] = json::toJson(dto.deviceModel);
    json["deviceType"] = dto.deviceType ? json::toJson(deviceTypeName(*dto.deviceType)) : Json(nullptr);
    json["fingerprint"] = json::toJson(dto.fingerprint);
    json["port"] = json::toJson(dto.port);
    json["version"] = json::toJson(dto.version);
    json["macAddresses"] = json::toJson(dto.macAddresses);
    json["allowedPowerActions"] = dto.allowedPowerActions;
    json["allowWakeOnLan"] = dto.allowWakeOnLan;
    return json;
}

RegisterDto registerDtoFromJson(const Json& json) {
    json::requireObject(json, "RegisterDto");
    RegisterDto dto;
    // Cut here, where every description from a peer comes in (hello, the answers of info,
    // hello and pair, the body of pair), so no screen, record or log line holds more.
    dto.alias = cutAlias(json::requireString(json, "alias"));
    dto.deviceModel = cutDeviceModel(json::optionalString(json, "deviceModel"));
    // A type name this build does not know reads as unknown, as for every stored device.
    if (const auto type = json::optionalString(json, "deviceType")) {
        dto.deviceType = deviceTypeFromName(*type);
    }
    // Peers compare fingerprints exactly once they are listed: one case for every way in.
    dto.fingerprint = normalizeFingerprint(json::requireString(json, "fingerprint"));
    dto.port = json::optionalInt(json, "port");
    dto.version = json::requireString(json, "version");
    dto.macAddresses = cutMacAddresses(json::optionalStringList(json, "macAddresses"));
    dto.allowedPowerActions = json::intOr(json, "allowedPowerActions", kDefaultAllowedActions);
    dto.allowWakeOnLan = json::boolOr(json, "allowWakeOnLan", true);
    return dto;
}

Device deviceFromRegisterDto(const RegisterDto& dto, const QString& ip, int fallbackPort) {
    Device device;
    device.ip = ip;
    device.port = dto.port && *dto.port >= 1 && *dto.port <= 65535 ? *dto.port : fallbackPort;
    device.fingerprint = normalizeFingerprint(dto.fingerprint);
    device.alias = dto.alias;
    device.deviceModel = dto.deviceModel;
    device.deviceType = dto.deviceType.value_or(DeviceType::unknown);
    device.macAddresses = dto.allowWakeOnLan ? dto.macAddresses : std::nullopt;
    device.allowedPowerActions = dto.allowedPowerActions;
    device.allowWakeOnLan = dto.allowWakeOnLan;
    return device;
}

} // namespace tavrimex
