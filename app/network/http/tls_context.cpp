#include "network/http/tls_context.h"

#include "core/identity/openssl_ptr.h"
#include "network/http/http_limits.h"
#include "network/http/https_server.h"

#include <openssl/err.h>
#include <openssl/pem.h>

namespace tavrimex {

namespace {

// The client's certificate is only reported, never judged here: self-signed is the norm.
int acceptAnyClientCertificate(int, X509_STORE_CTX*) {
    return 1;
}

openssl::BioPtr memoryBio(const QByteArray& bytes) {
    return openssl::BioPtr(BIO_new_mem_buf(bytes.constData(), int(bytes.size())));
}

[[noreturn]] void refuse() {
    ERR_clear_error();
    throw HttpServerError("the TLS layer refused the identity's key or certificate");
}

} // namespace

TlsContext::TlsContext(const QByteArray& privateKeyPem, const QByteArray& certificatePem)
    : m_context(SSL_CTX_new(TLS_server_method())) {
    if (!m_context) {
        refuse();
    }
    SSL_CTX* context = m_context.get();
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);

    const auto keyBio = memoryBio(privateKeyPem);
    const openssl::PkeyPtr key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
    const auto certificateBio = memoryBio(certificatePem);
    openssl::X509Ptr leaf(PEM_read_bio_X509(certificateBio.get(), nullptr, nullptr, nullptr));
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA || !leaf ||
        SSL_CTX_use_certificate(context, leaf.get()) != 1 ||
        SSL_CTX_use_PrivateKey(context, key.get()) != 1 || SSL_CTX_check_private_key(context) != 1) {
        refuse();
    }
    // Further certificates in the PEM text form the chain sent after the leaf.
    while (openssl::X509Ptr next{PEM_read_bio_X509(certificateBio.get(), nullptr, nullptr, nullptr)}) {
        if (SSL_CTX_add1_chain_cert(context, next.get()) != 1) {
            refuse();
        }
    }
    ERR_clear_error(); // the end of the PEM text reads as an error

    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, &acceptAnyClientCertificate);
    // A peer presents one self-signed certificate; a longer chain is refused while it is read
    // instead of being held (OpenSSL's default lets 100 KB in).
    SSL_CTX_set_max_cert_list(context, long(kMaxPeerCertificateBytes));
    // No sessions kept on this side: OpenSSL's cache would hold up to 20,480 of them, each with
    // the peer's chain, for two hours, for anyone who connects. Resumption still works through
    // session tickets, which the client keeps.
    SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_OFF);
    // Resuming a session of a connection that was asked for its certificate needs a session
    // id context; without one OpenSSL fails such a handshake.
    static const unsigned char kSessionContext[] = "tavrimex-https";
    SSL_CTX_set_session_id_context(context, kSessionContext, sizeof kSessionContext - 1);
    // One TLS 1.3 ticket per connection instead of OpenSSL's two: a peer resumes one connection
    // at a time, and each ticket costs a session encoded and encrypted in every handshake.
    SSL_CTX_set_num_tickets(context, 1);
    // A peer that closes without close_notify has simply gone; requests are framed by length.
    // The certificate a route sees is the one of the first handshake: no renegotiation may
    // bring another in (nor cost a handshake per request).
    SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF | SSL_OP_NO_RENEGOTIATION);
    // The chain sent is the leaf and the certificates given with it, as they are: without
    // SSL_MODE_NO_AUTO_CHAIN OpenSSL builds it anew from its (empty) store for every handshake
    // of an identity without further certificates, a verification of our own certificate per
    // connection that ends with the same leaf.
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER |
                                  SSL_MODE_RELEASE_BUFFERS | SSL_MODE_NO_AUTO_CHAIN);
    // Read what the socket holds in one call instead of a record's header and then its body:
    // a client's second flight and its request are four records, eight reads without this.
    // What is read ahead stays within the record buffer's bound.
    SSL_CTX_set_read_ahead(context, 1);
}

SslPtr TlsContext::newConnection() const {
    return SslPtr(SSL_new(m_context.get()));
}

} // namespace tavrimex
