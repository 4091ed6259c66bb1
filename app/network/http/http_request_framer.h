#pragma once

#include "network/http/http_request.h"

#include <QByteArray>

#include <memory>

namespace tavrimex {

// One request as framed from the bytes, before the connection adds who sent it.
struct FramedRequest {
    // Method, decoded path, query and body (nullopt when the body broke the body limit).
    HttpRequest request;
    // The client asked to keep the connection and the body was read in full.
    bool keepAlive = false;
    bool isHead = false;
};

// Frames HTTP/1.1 requests out of one connection's bytes with the Beast parser, within
// kMaxHeaderBytes and kMaxBodyBytes. Holds no socket, so it can be driven with any bytes.
class HttpRequestFramer {
public:
    enum class Outcome {
        needMore,       // no complete request yet
        request,        // a complete request: take it with framedRequest()
        bodyTooLarge,   // the start line and fields were read, the body is over the limit
        headerTooLarge, // the start line and fields are over the limit
        malformed,      // not HTTP/1.1, a transfer coding other than exactly `chunked`, or
                        // a request over kMaxRequestBytes as it travels
    };

    HttpRequestFramer();
    ~HttpRequestFramer();
    HttpRequestFramer(const HttpRequestFramer&) = delete;
    HttpRequestFramer& operator=(const HttpRequestFramer&) = delete;

    // Bytes received; they are parsed by the next parse().
    void append(const QByteArray& bytes);
    // Parses the buffered bytes as far as the current request goes. After a request the
    // rest stays buffered (pipelining) until reset() and the next parse().
    Outcome parse();
    // The request after Outcome::request or Outcome::bodyTooLarge.
    FramedRequest framedRequest() const;
    // Starts the next request; buffered bytes are kept.
    void reset();
    // Bytes received and not yet taken by a request (the start of a pipelined one).
    bool hasBufferedBytes() const;

private:
    struct Parser;
    std::unique_ptr<Parser> m_parser;
};

} // namespace tavrimex
