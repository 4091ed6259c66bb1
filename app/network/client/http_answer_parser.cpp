/*
 * Turns the bytes of a peer's answer, arriving in pieces of any size, into status, content type
 * and body, and builds the text of the request. feed() takes each piece and keeps what Beast has
 * not consumed for the next call; finish() is for a closed connection, which alone can end an
 * answer without a declared length. The getters give zero, false or empty values until the header
 * is complete. One parser reads one answer, and later bytes are only noted as trailing.
 */
#include "network/client/http_answer_parser.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <optional>

namespace tavrimex {

namespace http = boost::beast::http;

struct HttpAnswerParser::State {
    http::response_parser<http::string_body> parser;
    // Bytes received but not yet consumed by Beast, such as half a header line; they go in again
    // ahead of the next piece.
    QByteArray pending;
    bool trailing = false;
};

HttpAnswerParser::HttpAnswerParser() : m_state(std::make_unique<State>()) {
    // Not eager until the header is done: for an answer Beast (1.74) reports a declared length
    // over the body limit and, eager with more bytes at hand, goes on into the body anyway,
    // dropping the error and reserving the declared length.
    m_state->parser.eager(false);
    m_state->parser.header_limit(kMaxHeaderBytes);
    m_state->parser.body_limit(kMaxBodyBytes);
}

HttpAnswerParser::~HttpAnswerParser() = default;

void HttpAnswerParser::feed(const QByteArray& bytes) {
    State& s = *m_state;
    if (s.parser.is_done()) {
        if (!bytes.isEmpty()) {
            s.trailing = true;
        }
        return;
    }
    s.pending.append(bytes);
    while (!s.pending.isEmpty() && !s.parser.is_done()) {
        boost::system::error_code ec;
        // Not eager, put() stops after the header, so the first round ends there and the body
        // needs another round.
        const std::size_t used = s.parser.put(
            boost::asio::buffer(s.pending.constData(), static_cast<std::size_t>(s.pending.size())), ec);
        s.pending.remove(0, static_cast<qsizetype>(used));
        if (ec == http::error::need_more) {
            break;
        }
        if (ec) {
            throw HttpAnswerParseError("invalid HTTP answer: " + ec.message());
        }
        if (s.parser.is_header_done()) {
            s.parser.eager(true);
        }
        // No progress without an error would otherwise repeat this loop forever on the same bytes.
        if (used == 0) {
            break;
        }
    }
    if (s.parser.is_done() && !s.pending.isEmpty()) {
        s.trailing = true;
    }
}

bool HttpAnswerParser::finish() {
    State& s = *m_state;
    if (s.parser.is_done()) {
        return true;
    }
    if (!s.parser.is_header_done()) {
        return false;
    }
    // Beast reports an error here when a declared length was not reached: 10 bytes announced and 7
    // received give false.
    boost::system::error_code ec;
    s.parser.put_eof(ec);
    return !ec && s.parser.is_done();
}

bool HttpAnswerParser::headerDone() const {
    return m_state->parser.is_header_done();
}
bool HttpAnswerParser::done() const {
    return m_state->parser.is_done();
}
bool HttpAnswerParser::keepAlive() const {
    return m_state->parser.is_done() && m_state->parser.keep_alive();
}
bool HttpAnswerParser::hasTrailingBytes() const {
    return m_state->trailing;
}

int HttpAnswerParser::status() const {
    return headerDone() ? static_cast<int>(m_state->parser.get().result_int()) : 0;
}

QByteArray HttpAnswerParser::contentType() const {
    if (!headerDone()) {
        return {};
    }
    const auto value = m_state->parser.get()[http::field::content_type];
    return QByteArray(value.data(), static_cast<qsizetype>(value.size()));
}

QByteArray HttpAnswerParser::body() const {
    const std::string& body = m_state->parser.get().body();
    return QByteArray(body.data(), static_cast<qsizetype>(body.size()));
}

QByteArray buildHttpRequest(const QByteArray& method, const QByteArray& target, const QByteArray& hostHeader,
                            const QByteArray& contentType, const QByteArray& body) {
    QByteArray out;
    out.reserve(256 + body.size());
    out += method + ' ' + (target.isEmpty() ? QByteArray("/") : target) + " HTTP/1.1\r\n";
    out += "Host: " + hostHeader + "\r\n";
    out += "User-Agent: tavrimex\r\n";
    out += "Accept: application/json\r\n";
    // A POST without a body still states "Content-Length: 0", while a GET with neither body nor
    // content type gets no such line.
    if (!body.isEmpty() || !contentType.isEmpty() || method == "POST") {
        if (!contentType.isEmpty()) {
            out += "Content-Type: " + contentType + "\r\n";
        }
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    }
    out += "\r\n";
    out += body;
    return out;
}

} // namespace tavrimex
