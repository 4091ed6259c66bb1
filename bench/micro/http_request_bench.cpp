// Framing and reading one typical peer request the way the server's connection does it: the
// Beast request parser with the server's header and body limits, eager body reading, then the
// target split into decoded path and query (see HttpConnection::parseBuffered and dispatch).
#include "network/http/http_limits.h"
#include "network/http/http_request.h"

#include <QUrl>

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <benchmark/benchmark.h>

#include <cstring>
#include <optional>

namespace {

namespace http = boost::beast::http;
using namespace tavrimex;

const char kPowerRequest[] =
    "POST /kestro/remote/power?deviceId=0123456789abcdef0123456789abcdef HTTP/1.1\r\n"
    "Host: 127.0.0.1:41285\r\n"
    "User-Agent: Tavrimex/1.0\r\n"
    "Accept: application/json\r\n"
    "Content-Type: application/json; charset=utf-8\r\n"
    "Content-Length: 76\r\n"
    "Connection: keep-alive\r\n"
    "\r\n"
    "{\"action\":\"lock\",\"pairId\":\"fedcba9876543210fedcba9876543210\",\"seconds\":3600}";

const char kInfoRequest[] = "GET /kestro/remote/info?deviceId=0123456789abcdef0123456789abcdef HTTP/1.1\r\n"
                            "Host: 127.0.0.1:41285\r\n"
                            "Accept: */*\r\n"
                            "\r\n";

std::optional<HttpRequest> parseOne(const char* text, std::size_t size) {
    http::request_parser<http::string_body> parser;
    parser.header_limit(std::uint32_t(kMaxHeaderBytes));
    parser.body_limit(std::uint64_t(kMaxBodyBytes));
    parser.eager(true);
    boost::beast::flat_buffer buffer;
    auto target = buffer.prepare(size);
    std::memcpy(target.data(), text, size);
    buffer.commit(size);
    boost::beast::error_code ec;
    while (buffer.size() > 0 && !parser.is_done()) {
        buffer.consume(parser.put(buffer.data(), ec));
        if (ec) {
            return std::nullopt;
        }
    }
    if (!parser.is_done()) {
        return std::nullopt;
    }
    const auto& message = parser.get();
    HttpRequest request;
    request.method = QByteArray(message.method_string().data(), qsizetype(message.method_string().size()));
    const auto requestTarget = message.target();
    const QUrl url(QStringLiteral("http://h") +
                       QString::fromUtf8(requestTarget.data(), qsizetype(requestTarget.size())),
                   QUrl::StrictMode);
    request.path = url.isValid() ? url.path(QUrl::FullyDecoded) : QString();
    request.query = QUrlQuery(url.query(QUrl::FullyEncoded));
    request.body = QByteArray(message.body().data(), qsizetype(message.body().size()));
    return request;
}

void BM_HttpParsePowerRequest(benchmark::State& state) {
    for (auto _ : state) {
        auto request = parseOne(kPowerRequest, sizeof kPowerRequest - 1);
        if (!request) {
            state.SkipWithError("request did not parse");
            break;
        }
        benchmark::DoNotOptimize(request->queryValue(QStringLiteral("deviceId")));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(sizeof kPowerRequest - 1));
}
BENCHMARK(BM_HttpParsePowerRequest);

void BM_HttpParseInfoRequest(benchmark::State& state) {
    for (auto _ : state) {
        auto request = parseOne(kInfoRequest, sizeof kInfoRequest - 1);
        if (!request) {
            state.SkipWithError("request did not parse");
            break;
        }
        benchmark::DoNotOptimize(request->queryValue(QStringLiteral("deviceId")));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(sizeof kInfoRequest - 1));
}
BENCHMARK(BM_HttpParseInfoRequest);

} // namespace
