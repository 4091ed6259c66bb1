#include "network/client/peer_answer.h"

namespace tavrimex {

QString PeerAnswer::bodyText() const {
    if (json) {
        return QString::fromUtf8(json::dump(*json));
    }
    return text;
}

bool isJsonContentType(const QByteArray& contentType) {
    QByteArray mediaType = contentType;
    const qsizetype semicolon = mediaType.indexOf(';');
    if (semicolon >= 0) {
        mediaType.truncate(semicolon);
    }
    mediaType = mediaType.trimmed().toLower();
    return mediaType == "application/json" || mediaType == "text/json" ||
           (mediaType.contains('/') && mediaType.endsWith("+json"));
}

void decodeAnswerBody(PeerAnswer& answer) {
    answer.json.reset();
    answer.text.clear();
    if (isJsonContentType(answer.contentType) && !answer.rawBody.isEmpty()) {
        try {
            answer.json = json::parse(answer.rawBody);
            return;
        } catch (const MappingError&) {
            // A body that claims JSON but is not stays text, so its words still reach the
            // error classification.
        }
    }
    answer.text = QString::fromUtf8(answer.rawBody);
}

} // namespace tavrimex
