// Framing and reading one typical peer request through the server's own HttpRequestFramer (the
// Beast parser within the header and body limits, then the decoded path and query), as each
// connection does it.
#include "network/http/http_request_framer.h"

#include <benchmark/benchmark.h>

#include <optional>

namespace {

using namespace tavrimex;

// Both benchmarks time the whole way from raw bytes to a decoded query value: parseOne feeds a
// fixed text to a framer and returns the request, and the loop then looks up deviceId in it. They
// share only that helper, so no parser state passes between iterations. The Content-Length below
// must equal the body's 76 bytes, since a shorter body would leave the request incomplete.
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

// Gives nullopt for every outcome except a whole request. The framer is new in each call, so its
// construction is part of the measured time.
std::optional<HttpRequest> parseOne(const char* text, std::size_t size) {
    HttpRequestFramer framer;
    // fromRawData wraps the text without copying it, which works because both texts are constants
    // that outlive the framer.
    framer.append(QByteArray::fromRawData(text, qsizetype(size)));
    if (framer.parse() != HttpRequestFramer::Outcome::request) {
        return std::nullopt;
    }
    return framer.framedRequest().request;
}

void BM_HttpParsePowerRequest(benchmark::State& state) {
    for (auto _ : state) {
        auto request = parseOne(kPowerRequest, sizeof kPowerRequest - 1);
        if (!request) {
            state.SkipWithError("request did not parse");
            // SkipWithError does not leave a range-for loop by itself, and the empty optional must
            // not be read below.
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
    // The literal's closing zero byte is not part of the request, hence the minus one.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(sizeof kInfoRequest - 1));
}
BENCHMARK(BM_HttpParseInfoRequest);

} // namespace
