#include "network/http/http_request_framer.h"

#include "network/http/http_limits.h"

#include <QUrl>

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <algorithm>
#include <cstring>
#include <optional>

namespace http = boost::beast::http;

namespace tavrimex {

struct HttpRequestFramer::Parser {
    std::optional<http::request_parser<http::string_body>> parser;
    boost::beast::flat_buffer buffer;
    bool bodyTooLarge = false;
    // Bytes of this request's start line and fields the parser has taken so far. Beast (1.74)
    // applies its header limit to the start line and to the fields each on its own, and anew
    // to what follows bytes it gave back as parsed, so the framer keeps the total itself.
    std::size_t headerBytesTaken = 0;
};

namespace {

QByteArray toBytes(boost::beast::string_view view) {
    return QByteArray(view.data(), qsizetype(view.size()));
}

} // namespace

HttpRequestFramer::HttpRequestFramer() : m_parser(std::make_unique<Parser>()) {
    reset();
}

HttpRequestFramer::~HttpRequestFramer() = default;

void HttpRequestFramer::reset() {
    m_parser->parser.emplace();
    m_parser->parser->header_limit(std::uint32_t(kMaxHeaderBytes));
    m_parser->parser->body_limit(std::uint64_t(kMaxBodyBytes));
    m_parser->parser->eager(true);
    m_parser->bodyTooLarge = false;
    m_parser->headerBytesTaken = 0;
}

void HttpRequestFramer::append(const QByteArray& bytes) {
    if (bytes.isEmpty()) {
        return;
    }
    auto target = m_parser->buffer.prepare(std::size_t(bytes.size()));
    std::memcpy(target.data(), bytes.constData(), std::size_t(bytes.size()));
    m_parser->buffer.commit(std::size_t(bytes.size()));
}

bool HttpRequestFramer::hasBufferedBytes() const {
    return m_parser->buffer.size() > 0;
}

HttpRequestFramer::Outcome HttpRequestFramer::parse() {
    auto& parser = *m_parser->parser;
    auto& buffer = m_parser->buffer;
    boost::beast::error_code ec;
    while (buffer.size() > 0 && !parser.is_done()) {
        boost::asio::const_buffer bytes = buffer.data();
        const bool inHeader = !parser.is_header_done();
        if (inHeader) {
            // Only what is left of the header's budget is offered, so no header can be
            // accepted that is larger in total, however the bytes arrived.
            const std::size_t budget = kMaxHeaderBytes - m_parser->headerBytesTaken;
            parser.header_limit(std::uint32_t(budget));
            bytes = boost::asio::const_buffer(bytes.data(), std::min(bytes.size(), budget));
        }
        const std::size_t used = parser.put(bytes, ec);
        buffer.consume(used);
        if (inHeader && !parser.is_header_done()) {
            m_parser->headerBytesTaken += used;
        }
        if (ec == http::error::need_more) {
            ec = {};
            if (inHeader && buffer.size() >= kMaxHeaderBytes - m_parser->headerBytesTaken) {
                // The whole budget was offered and the header is still not complete.
                ec = http::error::header_limit;
            }
            break;
        }
        if (ec) {
            break;
        }
    }
    if (ec == http::error::body_limit) {
        // A declared length over the limit stops the parser at the end of the header; the
        // start line and fields are read by then.
        m_parser->bodyTooLarge = true;
        return Outcome::bodyTooLarge;
    }
    if (ec == http::error::header_limit) {
        return Outcome::headerTooLarge;
    }
    if (ec) {
        return Outcome::malformed;
    }
    return parser.is_done() ? Outcome::request : Outcome::needMore;
}

FramedRequest HttpRequestFramer::framedRequest() const {
    const auto& message = m_parser->parser->get();
    FramedRequest framed;
    HttpRequest& request = framed.request;
    request.method = toBytes(message.method_string());
    const QUrl url(QStringLiteral("http://h") + QString::fromUtf8(toBytes(message.target())),
                   QUrl::StrictMode);
    request.path = url.isValid() ? url.path(QUrl::FullyDecoded) : QString();
    request.query = QUrlQuery(url.query(QUrl::FullyEncoded));
    if (!m_parser->bodyTooLarge) {
        const std::string& body = message.body();
        request.body = QByteArray(body.data(), qsizetype(body.size()));
    }
    framed.keepAlive = message.keep_alive() && request.body.has_value();
    framed.isHead = message.method() == http::verb::head;
    return framed;
}

} // namespace tavrimex
