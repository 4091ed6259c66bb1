/*
 * Converts a power request to and from JSON. Reading stops at the first failure with a
 * MappingError, so a caller gets a complete record or none.
 */
#include "network/protocol/power_action_dto.h"

#include "network/protocol/pair_id.h"

namespace tavrimex {

Json toJson(const PowerActionDto& dto) {
    Json json = Json::object();
    json["pairId"] = json::toJson(dto.pairId);
    json["action"] = json::toJson(powerActionName(dto.action));
    json["ts"] = dto.ts;
    json["confirmed"] = dto.confirmed;
    // Both branches are wrapped in Json because an integer and nullptr have no common type for the
    // conditional operator.
    json["seconds"] = dto.seconds ? Json(*dto.seconds) : Json(nullptr);
    return json;
}

PowerActionDto powerActionDtoFromJson(const Json& json) {
    json::requireObject(json, "PowerActionDto");
    PowerActionDto dto;
    dto.pairId = json::requireString(json, "pairId");
    if (!isValidPairId(dto.pairId)) {
        throw MappingError("\"pairId\" is not 32 hexadecimal digits");
    }
    const QString actionName = json::requireString(json, "action");
    const auto action = powerActionFromName(actionName);
    if (!action) {
        throw MappingError("unknown power action for \"action\"");
    }
    dto.action = *action;
    dto.ts = json::requireInt64(json, "ts");
    // A request without this key counts as unconfirmed.
    dto.confirmed = json::boolOr(json, "confirmed", false);
    if (!json::isAbsent(json, "seconds")) {
        dto.seconds = json::requireInt64(json, "seconds");
    }
    return dto;
}

} // namespace tavrimex
