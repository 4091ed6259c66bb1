#pragma once

#include "core/records/json_mapping.h"
#include "core/records/power_action.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace tavrimex {

// Body of a power request.
struct PowerActionDto {
    // The identifier the sender keeps for the receiver; the receiver's favourite `id`.
    QString pairId;
    PowerAction action = PowerAction::sleep;
    // The sender's clock in ms since the epoch; not read by the receiver.
    std::int64_t ts = 0;
    bool confirmed = false;
    // Keep-awake duration; ignored for every other action.
    std::optional<std::int64_t> seconds;

    bool operator==(const PowerActionDto&) const = default;
};

Json toJson(const PowerActionDto& dto);
// Throws MappingError on a missing key, a wrong type, an action that is no value name
// (the wire name "keep-awake" included) or a `pairId` that is not 32 hexadecimal digits.
PowerActionDto powerActionDtoFromJson(const Json& json);

} // namespace tavrimex
