#pragma once

#include "core/records/json_mapping.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tavrimex {

// One HTTP answer of a peer, decoded the way callers read it: as JSON when the answer
// declares a JSON content type and parses, otherwise as text.
struct PeerAnswer {
    int status = 0;
    QByteArray contentType;
    QByteArray rawBody;
    // Set when the body was declared as JSON and parsed.
    std::optional<Json> json;
    // The body as UTF-8 text when it is not JSON.
    QString text;
    // Lower-case hex SHA-1 of the certificate of the connection that carried the answer.
    QString peerFingerprint;

    bool isSuccess() const { return status >= 200 && status <= 299; }
    bool isJsonObject() const { return json && json->is_object(); }
    // The decoded body as text: the compact JSON, or the text.
    QString bodyText() const;
};

// True for "application/json", "text/json" and any "+json" media type; parameters and
// letter case are ignored.
bool isJsonContentType(const QByteArray& contentType);

// Fills json/text from the raw body and content type.
void decodeAnswerBody(PeerAnswer& answer);

} // namespace tavrimex
