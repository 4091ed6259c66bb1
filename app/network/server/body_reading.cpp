/*
 * Gives routes the request's body and checks its client certificate against an expected
 * fingerprint.
 */
#include "network/server/body_reading.h"

namespace tavrimex {

std::optional<QByteArray> readBodyLimited(const HttpRequest& request) {
    return request.body;
}

bool certificateMatches(const HttpRequest& request, const QString& expectedFingerprint) {
    // An empty expected fingerprint never matches, even an empty presented one.
    return request.peerFingerprint && !expectedFingerprint.isEmpty() &&
           request.peerFingerprint->compare(expectedFingerprint, Qt::CaseInsensitive) == 0;
}

} // namespace tavrimex
