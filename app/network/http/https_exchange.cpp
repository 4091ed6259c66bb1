/*
 * Performs one HTTPS request as a coroutine: it connects, finishes the handshake, writes prepared
 * request bytes and feeds the answer to a Beast parser until that is complete. Between steps it
 * suspends in nextSocketEvent, which tells only that something happened, so both loops recheck the
 * socket and the clock themselves. A failed connection, an unreadable or cut-off answer and a
 * timeout are thrown as HttpsExchangeError.
 */
#include "network/http/https_exchange.h"

#include "core/async/shared_result.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

namespace http = boost::beast::http;

namespace tavrimex {

namespace {

// Resumes when the socket reports anything (encrypted, data, error, closed) or when the
// time is up; the caller then looks at the socket's state.
QCoro::Task<> nextSocketEvent(QSslSocket* socket, std::chrono::milliseconds remaining) {
    SharedResult<void> woken;
    QTimer timer;
    timer.setSingleShot(true);
    QList<QMetaObject::Connection> connections;
    // Resume from the event loop, never inside the emitting socket's own code: the caller
    // may destroy the socket once it has its answer.
    auto wake = [woken]() mutable {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [woken]() mutable { woken.setValue(); }, Qt::QueuedConnection);
    };
    connections << QObject::connect(socket, &QSslSocket::encrypted, socket, wake);
    connections << QObject::connect(socket, &QSslSocket::readyRead, socket, wake);
    connections << QObject::connect(socket, &QSslSocket::disconnected, socket, wake);
    connections << QObject::connect(socket, &QSslSocket::errorOccurred, socket, wake);
    connections << QObject::connect(&timer, &QTimer::timeout, &timer, wake);
    // A deadline already passed is clamped to 0, so the timer fires on the next pass of the event
    // loop.
    timer.start(std::max(remaining, std::chrono::milliseconds(0)));
    co_await woken;
    // The socket outlives this wait and is waited on repeatedly; without this, each wait would
    // leave four more connections on it.
    for (const auto& c : connections) {
        QObject::disconnect(c);
    }
}

} // namespace

QByteArray buildHttpRequest(const QByteArray& method, const QByteArray& target,
                            const std::optional<QByteArray>& body) {
    // Connection: close makes this the connection's only request, so an answer without a length
    // can end with the connection.
    QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n";
    // A present but empty body still sends Content-Length: 0; nullopt sends neither header.
    if (body) {
        request +=
            "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body->size()) + "\r\n";
    }
    request += "\r\n";
    if (body) {
        request += *body;
    }
    return request;
}

QCoro::Task<HttpsExchangeResult> httpsExchange(QString host, quint16 port, QByteArray request,
                                               HttpsExchangeOptions options) {
    QElapsedTimer elapsed;
    elapsed.start();
    // One budget covers handshake and answer together: with a timeout of 5000 ms and 1200 ms
    // elapsed, 3800 ms remain.
    auto remaining = [&] { return options.timeout - std::chrono::milliseconds(elapsed.elapsed()); };

    QSslSocket socket;
    QSslConfiguration configuration = socket.sslConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    // Key and certificate are used only as a pair; with just one of them, neither is set.
    if (options.clientKey && options.clientCertificate) {
        configuration.setPrivateKey(*options.clientKey);
        configuration.setLocalCertificate(*options.clientCertificate);
    }
    socket.setSslConfiguration(configuration);
    socket.connectToHostEncrypted(host, port);
    while (!socket.isEncrypted()) {
        if (remaining().count() <= 0) {
            throw HttpsExchangeError("connection timed out");
        }
        if (socket.state() == QAbstractSocket::UnconnectedState) {
            throw HttpsExchangeError("connection failed: " + socket.errorString().toStdString());
        }
        co_await nextSocketEvent(&socket, remaining());
    }
    socket.write(request);

    http::response_parser<http::string_body> parser;
    parser.body_limit(std::uint64_t(16) * 1024 * 1024);
    // An answer to HEAD may declare a Content-Length yet carry no body, so the parser would
    // otherwise wait for bytes that never come.
    parser.skip(options.headRequest);
    parser.eager(true);
    boost::beast::flat_buffer buffer;
    for (;;) {
        const QByteArray bytes = socket.readAll();
        if (!bytes.isEmpty()) {
            auto target = buffer.prepare(std::size_t(bytes.size()));
            std::memcpy(target.data(), bytes.constData(), std::size_t(bytes.size()));
            buffer.commit(std::size_t(bytes.size()));
        }
        boost::beast::error_code ec;
        while (buffer.size() > 0 && !parser.is_done()) {
            buffer.consume(parser.put(buffer.data(), ec));
            if (ec) {
                break;
            }
        }
        // need_more is no failure: bytes not yet consumed stay in the buffer and are parsed again
        // with the next ones.
        if (ec && ec != http::error::need_more) {
            throw HttpsExchangeError("unreadable answer: " + ec.message());
        }
        if (parser.is_done()) {
            break;
        }
        // Bytes received before the close are still read first, so a complete answer followed by a
        // disconnect succeeds.
        if (socket.state() == QAbstractSocket::UnconnectedState && socket.bytesAvailable() == 0) {
            // An answer without a length ends with the connection.
            if (parser.got_some()) {
                // Ends a body delimited by the close; one short of its Content-Length sets an
                // error here and falls through to the throw.
                parser.put_eof(ec);
                if (!ec && parser.is_done()) {
                    break;
                }
            }
            throw HttpsExchangeError("connection closed before the answer was complete");
        }
        if (remaining().count() <= 0) {
            throw HttpsExchangeError("answer timed out");
        }
        co_await nextSocketEvent(&socket, remaining());
    }
    HttpsExchangeResult result;
    const auto& message = parser.get();
    result.status = int(message.result_int());
    // Names are lower-cased, so look them up as "content-type", however the server wrote them.
    for (const auto& field : message) {
        result.headers.insert(
            QByteArray(field.name_string().data(), qsizetype(field.name_string().size())).toLower(),
            QByteArray(field.value().data(), qsizetype(field.value().size())));
    }
    result.body = QByteArray(message.body().data(), qsizetype(message.body().size()));
    socket.abort();
    co_return result;
}

} // namespace tavrimex
