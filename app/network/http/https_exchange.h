#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QMap>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace tavrimex {

// The exchange failed before a whole answer arrived (refused, TLS error, time-out,
// connection closed, unreadable answer).
class HttpsExchangeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct HttpsExchangeOptions {
    // For the whole exchange: connect, handshake, send and read the answer.
    std::chrono::milliseconds timeout{std::chrono::seconds(5)};
    // A client certificate to present; none when absent.
    std::optional<QSslKey> clientKey;
    std::optional<QSslCertificate> clientCertificate;
    // The answer to a HEAD request has no body whatever its length says.
    bool headRequest = false;
};

struct HttpsExchangeResult {
    int status = 0;
    // Header names in lower case.
    QMap<QByteArray, QByteArray> headers;
    QByteArray body;
};

// Sends raw request bytes over a fresh TLS connection that accepts any server
// certificate, and reads one answer. For local probes and tests; peers are reached
// through the pinned client.
QCoro::Task<HttpsExchangeResult> httpsExchange(QString host, quint16 port, QByteArray request,
                                               HttpsExchangeOptions options);
inline QCoro::Task<HttpsExchangeResult> httpsExchange(QString host, quint16 port, QByteArray request) {
    return httpsExchange(std::move(host), port, std::move(request), HttpsExchangeOptions{});
}

// "METHOD target HTTP/1.1" with Host, Connection: close, and a Content-Length when a body
// is given.
QByteArray buildHttpRequest(const QByteArray& method, const QByteArray& target,
                            const std::optional<QByteArray>& body = std::nullopt);

} // namespace tavrimex
