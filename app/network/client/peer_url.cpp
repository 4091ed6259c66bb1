/*
 * Builds the https addresses of peer routes, with or without a query.
 */
#include "network/client/peer_url.h"

namespace tavrimex {

QUrl peerUrl(const QString& routePath, const QString& host, int port) {
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    url.setPort(port);
    url.setPath(routePath);
    return url;
}

QUrl peerUrl(const QString& routePath, const QString& host, int port, const QueryParameters& query) {
    QUrl url = peerUrl(routePath, host, port);
    if (query.isEmpty()) {
        return url;
    }
    // Separators are added after encoding, so they stay distinct from data: key "a" with value
    // "b&c" gives "a=b%26c". StrictMode then takes the text as already encoded.
    QByteArray encoded;
    for (const auto& [key, value] : query) {
        if (!encoded.isEmpty()) {
            encoded += '&';
        }
        encoded += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    return url;
}

} // namespace tavrimex
