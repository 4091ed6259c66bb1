#pragma once

#include "network/http/client_presence.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QUrlQuery>

#include <optional>

namespace tavrimex {

// One request as the HTTP layer hands it to a handler.
struct HttpRequest {
    QByteArray method;
    // The path with percent-encoding decoded; the query is not part of it.
    QString path;
    QUrlQuery query;
    // The body when it stayed within the body limit; nullopt when it did not (the
    // connection is closed after the answer, since the rest of the body was never read).
    std::optional<QByteArray> body;
    QHostAddress remoteAddress;
    // Lower-case hex SHA-1 of the certificate the client presented during the TLS
    // handshake; nullopt when it presented none.
    std::optional<QString> peerFingerprint;
    // Tells a handler that waits long when the client has hung up.
    ClientPresence client;

    // Decoded query value, nullopt when the key is absent.
    std::optional<QString> queryValue(const QString& key) const;
    // The remote IPv4 address as text (an IPv4-mapped IPv6 address in its IPv4 form).
    QString remoteAddressText() const;
    bool isLoopback() const;
};

} // namespace tavrimex
