#pragma once

#include "network/http/http_request.h"

#include <QByteArray>

#include <optional>

namespace tavrimex {

// readBodyLimited: the body, or nothing when it was over the body limit (the HTTP layer
// stopped reading it). The bytes are checked as UTF-8 by the JSON reader, which refuses
// ill-formed text as a malformed body.
std::optional<QByteArray> readBodyLimited(const HttpRequest& request);

// The presented client certificate proves the expected fingerprint (hex, any case).
bool certificateMatches(const HttpRequest& request, const QString& expectedFingerprint);

} // namespace tavrimex
