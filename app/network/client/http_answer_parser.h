#pragma once

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace tavrimex {

// An answer that is not valid HTTP/1.1 or exceeds a limit.
class HttpAnswerParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Incremental HTTP/1.1 response parser fed with the bytes read from a socket (Beast's
// parser underneath; no Asio I/O).
class HttpAnswerParser {
public:
    // Peer answers are small JSON records (a description is under a kilobyte); anything bigger
    // is not a peer speaking. The server takes no larger request body either (kMaxBodyBytes of
    // the server), and a peer answering with a megabyte at each probe left tens of megabytes of
    // heap behind the reading and parsing of its answers.
    static constexpr std::uint64_t kMaxBodyBytes = 64 * 1024;
    static constexpr std::uint32_t kMaxHeaderBytes = 16 * 1024;

    HttpAnswerParser();
    ~HttpAnswerParser();
    HttpAnswerParser(const HttpAnswerParser&) = delete;
    HttpAnswerParser& operator=(const HttpAnswerParser&) = delete;

    // Parses as much as the bytes allow; throws HttpAnswerParseError.
    void feed(const QByteArray& bytes);
    // The connection closed: completes an answer framed by the end of the stream.
    // Gives false when the answer was still incomplete.
    bool finish();

    bool headerDone() const;
    bool done() const;
    // Whether the connection may carry another request after this answer.
    bool keepAlive() const;
    // Bytes that arrived after the complete answer.
    bool hasTrailingBytes() const;

    int status() const;
    QByteArray contentType() const;
    QByteArray body() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The request head and body as sent on the wire: "METHOD target HTTP/1.1" with Host,
// Accept and, when a body is given or the method is POST, Content-Type and
// Content-Length.
QByteArray buildHttpRequest(const QByteArray& method, const QByteArray& target, const QByteArray& hostHeader,
                            const QByteArray& contentType, const QByteArray& body);

} // namespace tavrimex
