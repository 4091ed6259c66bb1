#pragma once

#include <QByteArray>

#include <openssl/ssl.h>

#include <memory>

namespace tavrimex {

struct SslCtxFree {
    void operator()(SSL_CTX* p) const { SSL_CTX_free(p); }
};
struct SslFree {
    void operator()(SSL* p) const { SSL_free(p); }
};
using SslCtxPtr = std::unique_ptr<SSL_CTX, SslCtxFree>;
using SslPtr = std::unique_ptr<SSL, SslFree>;

// The server's TLS settings, built once when it starts listening: the identity's key is
// parsed and set up once and every accepted connection shares it. (A TLS context and a key
// object per connection, as QSslSocket builds them, cost more CPU than the handshake itself.)
// TLS 1.2 or later; the client is asked for its certificate, which is not required and not
// checked against any authority (peers are self-signed; routes compare its fingerprint).
class TlsContext {
public:
    // Throws HttpServerError when the key or the certificate cannot be used.
    TlsContext(const QByteArray& privateKeyPem, const QByteArray& certificatePem);

    // A fresh server-side connection state for one accepted socket.
    SslPtr newConnection() const;

private:
    SslCtxPtr m_context;
};

} // namespace tavrimex
