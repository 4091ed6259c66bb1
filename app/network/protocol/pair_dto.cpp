/*
 * Converts the pairing body to and from JSON, leaving the nested description to the RegisterDto
 * converters; the pairing id is checked on reading only.
 */
#include "network/protocol/pair_dto.h"

#include "network/protocol/pair_id.h"

namespace tavrimex {

Json toJson(const PairDto& dto) {
    Json json = Json::object();
    json["info"] = toJson(dto.info);
    json["pairId"] = json::toJson(dto.pairId);
    return json;
}

PairDto pairDtoFromJson(const Json& json) {
    json::requireObject(json, "PairDto");
    // Tested first so that a missing "info" surfaces as MappingError, which handlePair answers
    // with 400.
    if (json::isAbsent(json, "info")) {
        throw MappingError("missing \"info\"");
    }
    PairDto dto;
    dto.info = registerDtoFromJson(json.at("info"));
    dto.pairId = json::requireString(json, "pairId");
    if (!isValidPairId(dto.pairId)) {
        throw MappingError("\"pairId\" is not 32 hexadecimal digits");
    }
    return dto;
}

} // namespace tavrimex
