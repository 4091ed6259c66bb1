/*
 * Builds the error object, leaving "code" out entirely, rather than null, when none is given.
 */
#include "network/protocol/error_body.h"

namespace tavrimex {

Json errorBody(const QString& message, const std::optional<QString>& code) {
    Json json = Json::object();
    json["message"] = json::toJson(message);
    if (code) {
        json["code"] = json::toJson(*code);
    }
    return json;
}

} // namespace tavrimex
