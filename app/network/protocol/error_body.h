#pragma once

#include "core/records/json_mapping.h"

#include <QString>

#include <optional>

namespace tavrimex {

// {"message": message}, with "code" added when given. Clients classify failures by the
// code first and then by the message, so both are sent exactly as the caller gives them.
Json errorBody(const QString& message, const std::optional<QString>& code = std::nullopt);

} // namespace tavrimex
