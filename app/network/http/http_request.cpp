/*
 * Reads a request's query and sender out of its stored fields and changes none of them.
 */
#include "network/http/http_request.h"

namespace tavrimex {

std::optional<QString> HttpRequest::queryValue(const QString& key) const {
    if (!query.hasQueryItem(key)) {
        return std::nullopt;
    }
    // A key given twice yields its first value, and a key without a value yields an empty string.
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

QString HttpRequest::remoteAddressText() const {
    bool isV4 = false;
    const quint32 v4 = remoteAddress.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : remoteAddress.toString();
}

bool HttpRequest::isLoopback() const {
    return remoteAddress.isLoopback();
}

} // namespace tavrimex
