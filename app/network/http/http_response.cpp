/*
 * Builds a UTF-8 plain-text answer from the given bytes, with afterSent left empty.
 */
#include "network/http/http_response.h"

namespace tavrimex {

HttpResponse plainTextResponse(int status, const QByteArray& text) {
    HttpResponse response;
    response.status = status;
    response.contentType = QByteArrayLiteral("text/plain; charset=utf-8");
    response.body = text;
    return response;
}

} // namespace tavrimex
