#pragma once

#include "network/protocol/register_dto.h"

namespace tavrimex {

// Body of a pairing request and of its answer. In a request `pairId` is what the
// requester assigned to the receiver; in the answer, what the receiver stored for the
// requester.
struct PairDto {
    RegisterDto info;
    QString pairId;

    bool operator==(const PairDto&) const = default;
};

Json toJson(const PairDto& dto);
// Throws MappingError also when `pairId` is not 32 hexadecimal digits.
PairDto pairDtoFromJson(const Json& json);

} // namespace tavrimex
