/*
 * Wraps a QSslSocket so that a test can write a blocking sequence: connect, send, read an answer.
 * Answers are parsed with Boost.Beast out of m_received, which keeps bytes beyond the current
 * answer for the next call. The waits poll the socket while the event loop runs, and end early
 * when the connection is gone. The free functions at the end build on this for a single request on
 * a new connection.
 */
#include "tls_test_client.h"

#include "async_test.h"
#include "test_certificate.h"

#include <QSslConfiguration>

#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

namespace http = boost::beast::http;

namespace tavrimex::test {

TlsTestClient::TlsTestClient(const TestCertificate* identity) : m_socket(std::make_unique<QSslSocket>()) {
    QSslConfiguration configuration = m_socket->sslConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    if (identity) {
        configuration.setPrivateKey(identity->key);
        configuration.setLocalCertificate(identity->certificate);
    }
    // sslConfiguration() gave a copy, so the changes count only once set back, and that has to
    // happen before the handshake.
    m_socket->setSslConfiguration(configuration);
}

TlsTestClient::~TlsTestClient() {
    // abort() closes at once and drops unsent bytes, so destruction never waits for the peer.
    m_socket->abort();
}

bool TlsTestClient::connectTo(quint16 port, std::chrono::milliseconds limit, const QHostAddress& from) {
    // The source address has to be bound before connecting; a null one leaves the choice to the
    // system.
    if (!from.isNull() && !m_socket->bind(from)) {
        return false;
    }
    m_socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    runLoopUntil(
        [&] { return m_socket->isEncrypted() || m_socket->state() == QAbstractSocket::UnconnectedState; },
        limit);
    return m_socket->isEncrypted();
}

// The bytes are only queued here and go out while a later wait runs the event loop.
void TlsTestClient::send(const QByteArray& bytes) {
    m_socket->write(bytes);
}

std::optional<RawResponse> TlsTestClient::readResponse(bool head, std::chrono::milliseconds limit) {
    std::optional<RawResponse> result;
    // Each attempt feeds a fresh parser everything received so far, so a half-parsed answer leaves
    // no state behind.
    auto tryParse = [&] {
        m_received += m_socket->readAll();
        http::response_parser<http::string_body> parser;
        // An answer to HEAD may state a Content-Length but carries no body; without this the
        // parser would wait for one.
        parser.skip(head);
        // Lets one put() go on from the header into the body.
        parser.eager(true);
        parser.body_limit(1 << 24);
        boost::beast::error_code ec;
        const std::size_t used =
            parser.put(boost::asio::buffer(m_received.constData(), std::size_t(m_received.size())), ec);
        // A body with neither length nor chunking ends where the connection does, so the parser
        // has to be told of the close. A body short of its stated length stays unfinished.
        if (!parser.is_done() && parser.got_some() &&
            m_socket->state() == QAbstractSocket::UnconnectedState) {
            parser.put_eof(ec);
        }
        if (!parser.is_done()) {
            return false;
        }
        // Only this answer's bytes go; a pipelined answer behind it stays for the next call.
        m_received.remove(0, qsizetype(used));
        RawResponse response;
        response.status = int(parser.get().result_int());
        for (const auto& field : parser.get()) {
            // A header that occurs twice keeps its last value.
            response.headers.insert(
                QByteArray(field.name_string().data(), qsizetype(field.name_string().size())).toLower(),
                QByteArray(field.value().data(), qsizetype(field.value().size())));
        }
        response.body = QByteArray(parser.get().body().data(), qsizetype(parser.get().body().size()));
        result = response;
        return true;
    };
    runLoopUntil([&] { return tryParse() || m_socket->state() == QAbstractSocket::UnconnectedState; }, limit);
    if (!result) {
        // Takes in bytes, or a close, that came after the last poll had parsed.
        tryParse();
    }
    return result;
}

bool TlsTestClient::waitClosed(std::chrono::milliseconds limit) {
    return runLoopUntil(
        [&] {
            // Whatever still arrives is thrown away, so answers have to be read before this call.
            m_socket->readAll();
            return m_socket->state() == QAbstractSocket::UnconnectedState;
        },
        limit);
}

bool TlsTestClient::isConnected() const {
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

void TlsTestClient::abort() {
    m_socket->abort();
}

std::optional<RawResponse> exchange(quint16 port, const QByteArray& request, const TestCertificate* identity,
                                    bool head) {
    TlsTestClient client(identity);
    if (!client.connectTo(port)) {
        return std::nullopt;
    }
    client.send(request);
    return client.readResponse(head);
}

std::optional<RawResponse> exchangeFrom(const QHostAddress& from, quint16 port, const QByteArray& request,
                                        std::chrono::milliseconds limit) {
    TlsTestClient client;
    if (!client.connectTo(port, limit, from)) {
        return std::nullopt;
    }
    client.send(request);
    return client.readResponse(false, limit);
}

// No body and an empty body differ: the empty one still sends its type and "Content-Length: 0".
QByteArray rawRequest(const QByteArray& method, const QByteArray& target,
                      const std::optional<QByteArray>& body, bool keepAlive) {
    QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: localhost\r\n";
    if (!keepAlive) {
        request += "Connection: close\r\n";
    }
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

} // namespace tavrimex::test
