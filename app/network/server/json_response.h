#pragma once

#include "core/records/json_mapping.h"
#include "network/http/http_response.h"

#include <QString>

#include <optional>

namespace tavrimex {

// The one way routes answer: with a message the error body {"message": ...} (plus
// "code" when given, the json then ignored), else the given object or {}; compact JSON
// with the content type "application/json".
HttpResponse jsonResponse(int status, const std::optional<Json>& json = std::nullopt,
                          const std::optional<QString>& message = std::nullopt,
                          const std::optional<QString>& code = std::nullopt);

HttpResponse errorResponse(int status, const QString& message);

} // namespace tavrimex
