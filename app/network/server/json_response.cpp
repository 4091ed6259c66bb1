/*
 * Builds the JSON answers of the routes; errorResponse goes through jsonResponse, so both
 * serialize alike.
 */
#include "network/server/json_response.h"

#include "network/protocol/error_body.h"

namespace tavrimex {

HttpResponse jsonResponse(int status, const std::optional<Json>& json, const std::optional<QString>& message,
                          const std::optional<QString>& code) {
    HttpResponse response;
    response.status = status;
    response.contentType = QByteArrayLiteral("application/json");
    // The optional is tested for presence, so even an empty message selects the error body; a code
    // without a message is dropped.
    response.body = json::dump(message ? errorBody(*message, code) : json.value_or(Json::object()));
    return response;
}

HttpResponse errorResponse(int status, const QString& message) {
    return jsonResponse(status, std::nullopt, message);
}

} // namespace tavrimex
