#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QSslSocket>

#include <chrono>
#include <memory>
#include <optional>

namespace tavrimex::test {

struct TestCertificate;

struct RawResponse {
    int status = 0;
    QMap<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
};

// A TLS client on one connection for server tests: sends raw bytes, reads answers one by
// one (keep-alive and pipelining), and notices when the server closes. Every wait is
// bounded and runs the event loop.
class TlsTestClient {
public:
    explicit TlsTestClient(const TestCertificate* identity = nullptr);
    ~TlsTestClient();

    // Connects from `from` (a loopback address other than 127.0.0.1 stands for another host).
    bool connectTo(quint16 port, std::chrono::milliseconds limit = std::chrono::seconds(5),
                   const QHostAddress& from = QHostAddress());
    void send(const QByteArray& bytes);
    std::optional<RawResponse> readResponse(bool head = false,
                                            std::chrono::milliseconds limit = std::chrono::seconds(5));
    bool waitClosed(std::chrono::milliseconds limit = std::chrono::seconds(5));
    bool isConnected() const;
    void abort();

private:
    std::unique_ptr<QSslSocket> m_socket;
    QByteArray m_received;
};

// One request on a fresh connection; nullopt when no whole answer came.
std::optional<RawResponse> exchange(quint16 port, const QByteArray& request,
                                    const TestCertificate* identity = nullptr, bool head = false);
// One request from a given source address, with one limit for connecting and one for the answer.
std::optional<RawResponse> exchangeFrom(const QHostAddress& from, quint16 port, const QByteArray& request,
                                        std::chrono::milliseconds limit);

QByteArray rawRequest(const QByteArray& method, const QByteArray& target,
                      const std::optional<QByteArray>& body = std::nullopt, bool keepAlive = false);

} // namespace tavrimex::test
