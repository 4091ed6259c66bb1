#include "network/http/http_request_framer.h"

#include "network/http/http_limits.h"

#include <QUrl>

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <algorithm>
#include <cstring>
#include <functional>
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
    // Bytes of this request the parser has taken so far, framing included.
    std::size_t requestBytesTaken = 0;
    bool transferCodingChecked = false;
    // A chunked body's size so far, from the chunk headers the parser has read. Beast (1.74)
    // takes a chunk's size off its body limit before it has read the chunk's extensions, and
    // again each time it reads them anew with more bytes, so it would refuse as too large, in
    // pieces only, a body that is not; the framer counts chunked bodies itself.
    std::uint64_t chunkedBodyBytes = 0;
    std::function<void(std::uint64_t, boost::beast::string_view, boost::beast::error_code&)> onChunkHeader;
};

namespace {

QByteArray toBytes(boost::beast::string_view view) {
    return QByteArray(view.data(), qsizetype(view.size()));
}

bool isOws(char c) {
    return c == ' ' || c == '\t';
}

// Beast takes a request as chunked when `chunked` is its last coding and as having no body
// otherwise, so "xchunked", "identity" or "chunked, identity" would leave the body to be read
// as the next request on the connection. No coding but chunked is understood here, and one
// that is not final leaves the body's length unknown (RFC 9112, 6.3): only exactly one
// `chunked` is taken.
bool transferCodingIsUsable(const http::request<http::string_body>& message) {
    const auto [first, last] = message.equal_range(http::field::transfer_encoding);
    if (first == last) {
        return true;
    }
    int codings = 0;
    bool chunked = false;
    for (auto field = first; field != last; ++field) {
        const boost::beast::string_view value = field->value();
        std::size_t start = 0;
        while (start <= value.size()) {
            std::size_t end = value.find(',', start);
            if (end == boost::beast::string_view::npos) {
                end = value.size();
            }
            std::size_t from = start;
            std::size_t to = end;
            while (from < to && isOws(value[from])) {
                ++from;
            }
            while (to > from && isOws(value[to - 1])) {
                --to;
            }
            if (to > from) { // empty list elements do not count (RFC 9110, 5.6.1)
                ++codings;
                chunked = boost::beast::iequals(value.substr(from, to - from), "chunked");
            }
            start = end + 1;
        }
    }
    return codings == 1 && chunked;
}

} // namespace

HttpRequestFramer::HttpRequestFramer() : m_parser(std::make_unique<Parser>()) {
    m_parser->onChunkHeader = [parser = m_parser.get()](std::uint64_t size, boost::beast::string_view,
                                                        boost::beast::error_code& ec) {
        parser->chunkedBodyBytes += size;
        if (parser->chunkedBodyBytes > kMaxBodyBytes) {
            ec = http::error::body_limit;
        }
    };
    reset();
}

HttpRequestFramer::~HttpRequestFramer() = default;

void HttpRequestFramer::reset() {
    m_parser->parser.emplace();
    m_parser->parser->header_limit(std::uint32_t(kMaxHeaderBytes));
    m_parser->parser->body_limit(std::uint64_t(kMaxBodyBytes));
    // Not eager until the header is read, so that the body's limit is settled before any of the
    // body is parsed.
    m_parser->parser->eager(false);
    m_parser->parser->on_chunk_header(m_parser->onChunkHeader);
    m_parser->chunkedBodyBytes = 0;
    m_parser->bodyTooLarge = false;
    m_parser->headerBytesTaken = 0;
    m_parser->requestBytesTaken = 0;
    m_parser->transferCodingChecked = false;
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
        const std::size_t buffered = bytes.size();
        const bool inHeader = !parser.is_header_done();
        if (inHeader) {
            // Only what is left of the header's budget is offered, so no header can be
            // accepted that is larger in total, however the bytes arrived.
            const std::size_t budget = kMaxHeaderBytes - m_parser->headerBytesTaken;
            parser.header_limit(std::uint32_t(budget));
            bytes = boost::asio::const_buffer(bytes.data(), std::min(bytes.size(), budget));
        }
        const std::size_t offered = bytes.size();
        const std::size_t used = parser.put(bytes, ec);
        buffer.consume(used);
        m_parser->requestBytesTaken += used;
        if (inHeader && !parser.is_header_done()) {
            m_parser->headerBytesTaken += used;
        }
        // Checked whatever the parser made of the body: given at once, a chunk size over
        // the body limit in the same bytes would otherwise answer before the coding is seen.
        if (parser.is_header_done() && !m_parser->transferCodingChecked) {
            m_parser->transferCodingChecked = true;
            if (!transferCodingIsUsable(parser.get())) {
                return Outcome::malformed;
            }
            if (parser.chunked()) {
                parser.body_limit(boost::none); // counted by onChunkHeader
            }
            parser.eager(true);
        }
        if (ec == http::error::need_more) {
            ec = {};
            if (parser.is_header_done()) {
                if (offered < buffered) {
                    // The header ended inside the slice offered and the body wants bytes
                    // beyond it: they are here already.
                    continue;
                }
                // Every buffered byte belongs to this request now, so this counts the same
                // however the bytes arrived.
                if (m_parser->requestBytesTaken + buffer.size() > kMaxRequestBytes) {
                    return Outcome::malformed;
                }
            } else if (buffer.size() >= kMaxHeaderBytes - m_parser->headerBytesTaken) {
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
    if (!parser.is_done()) {
        return Outcome::needMore;
    }
    return m_parser->requestBytesTaken > kMaxRequestBytes ? Outcome::malformed : Outcome::request;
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
