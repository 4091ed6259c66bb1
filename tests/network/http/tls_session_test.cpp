// What the server's TLS layer keeps for a client and what a client can change after its first
// handshake: resumed sessions, the length of the chain it presents, renegotiation. The client is
// plain OpenSSL (blocking, on its own thread while the test runs the server's loop), since these
// are choices Qt's socket does not offer.
#include "core/identity/openssl_ptr.h"
#include "network/http/http_limits.h"
#include "network/http/https_server.h"

#include "async_test.h"
#include "test_certificate.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tavrimex {
namespace {

using namespace std::chrono_literals;

struct SessionFree {
    void operator()(SSL_SESSION* p) const { SSL_SESSION_free(p); }
};
using SessionPtr = std::unique_ptr<SSL_SESSION, SessionFree>;
struct ClientCtxFree {
    void operator()(SSL_CTX* p) const { SSL_CTX_free(p); }
};
struct ClientSslFree {
    void operator()(SSL* p) const { SSL_free(p); }
};

// Every route answers with the fingerprint it was handed, or "none".
QCoro::Task<HttpResponse> answerWithFingerprint(HttpRequest request) {
    co_return plainTextResponse(200, request.peerFingerprint.value_or(QStringLiteral("none")).toUtf8());
}

struct ClientSetup {
    int maxVersion = TLS1_3_VERSION;
    bool tickets = true;
    const test::TestCertificate* identity = nullptr;
    // Self-signed certificates sent after the identity's own.
    int extraChainCertificates = 0;
    SSL_SESSION* offer = nullptr;
    // After the first answer, ask for a new handshake and send a second request.
    bool renegotiate = false;
    // Send close_notify right behind the request, before reading the answer.
    bool closeBeforeReading = false;
};

struct ClientOutcome {
    // The handshake was done and the route answered (a TLS 1.3 client finishes its side of the
    // handshake before the server has accepted its certificate).
    bool answered = false;
    bool resumed = false;
    // What the route answered: the fingerprint it saw.
    std::string seen;
    bool renegotiated = false;
    std::string seenAfterRenegotiation;
    SessionPtr session;
};

openssl::X509Ptr selfSigned(EVP_PKEY* key, int serial) {
    openssl::X509Ptr certificate(X509_new());
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 3600);
    X509_set_pubkey(certificate.get(), key);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    const std::string commonName = "padding-" + std::to_string(serial);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    X509_set_issuer_name(certificate.get(), name);
    X509_sign(certificate.get(), key, EVP_sha256());
    return certificate;
}

std::string readAnswerBody(SSL* ssl) {
    std::string received;
    char buffer[4096];
    while (true) {
        const auto end = received.find("\r\n\r\n");
        if (end != std::string::npos) {
            const auto lengthAt = received.find("Content-Length: ");
            if (lengthAt != std::string::npos && lengthAt < end) {
                const auto length = std::stoul(received.substr(lengthAt + 16));
                if (received.size() >= end + 4 + length) {
                    return received.substr(end + 4, length);
                }
            }
        }
        const int n = SSL_read(ssl, buffer, sizeof buffer);
        if (n <= 0) {
            return {};
        }
        received.append(buffer, std::size_t(n));
    }
}

// With `close`, both sides end the connection in order, as a session that is to be resumed
// must (OpenSSL drops a session whose connection was only cut).
bool sendRequest(SSL* ssl, bool close) {
    const std::string request =
        std::string("GET /who HTTP/1.1\r\nHost: x\r\n") + (close ? "Connection: close\r\n" : "") + "\r\n";
    return SSL_write(ssl, request.data(), int(request.size())) == int(request.size());
}

ClientOutcome blockingExchange(quint16 port, const ClientSetup& setup) {
    ClientOutcome outcome;
    std::unique_ptr<SSL_CTX, ClientCtxFree> context(SSL_CTX_new(TLS_client_method()));
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_NONE, nullptr);
    SSL_CTX_set_max_proto_version(context.get(), setup.maxVersion);
    if (!setup.tickets) {
        SSL_CTX_set_options(context.get(), SSL_OP_NO_TICKET);
    }
    SSL_CTX_set_session_cache_mode(context.get(), SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL);
    std::vector<openssl::X509Ptr> chain;
    if (setup.identity) {
        const openssl::BioPtr keyBio(
            BIO_new_mem_buf(setup.identity->keyPem.constData(), int(setup.identity->keyPem.size())));
        const openssl::PkeyPtr key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
        const openssl::BioPtr certBio(BIO_new_mem_buf(setup.identity->certificatePem.constData(),
                                                      int(setup.identity->certificatePem.size())));
        const openssl::X509Ptr leaf(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr));
        SSL_CTX_use_certificate(context.get(), leaf.get());
        SSL_CTX_use_PrivateKey(context.get(), key.get());
        for (int i = 0; i < setup.extraChainCertificates; ++i) {
            SSL_CTX_add1_chain_cert(context.get(), selfSigned(key.get(), i + 2).get());
        }
    }

    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        std::unique_ptr<SSL, ClientSslFree> ssl(SSL_new(context.get()));
        SSL_set_fd(ssl.get(), fd);
        if (setup.offer) {
            SSL_set_session(ssl.get(), setup.offer);
        }
        if (SSL_connect(ssl.get()) == 1 && sendRequest(ssl.get(), !setup.renegotiate)) {
            if (setup.closeBeforeReading) {
                SSL_shutdown(ssl.get());
            }
            outcome.resumed = SSL_session_reused(ssl.get()) == 1;
            outcome.seen = readAnswerBody(ssl.get());
            outcome.answered = !outcome.seen.empty();
            // TLS 1.3 tickets come after the handshake; the read above has taken them in.
            outcome.session.reset(SSL_get1_session(ssl.get()));
            if (setup.renegotiate && outcome.answered) {
                outcome.renegotiated = SSL_renegotiate(ssl.get()) == 1 && SSL_do_handshake(ssl.get()) == 1 &&
                                       sendRequest(ssl.get(), true);
                if (outcome.renegotiated) {
                    outcome.seenAfterRenegotiation = readAnswerBody(ssl.get());
                    outcome.renegotiated = !SSL_renegotiate_pending(ssl.get());
                }
            }
            SSL_shutdown(ssl.get());
        }
    }
    ::close(fd);
    ERR_clear_error();
    return outcome;
}

// Runs the blocking client on its own thread while this thread serves.
ClientOutcome exchange(quint16 port, const ClientSetup& setup) {
    ClientOutcome outcome;
    std::atomic<bool> done{false};
    std::thread client([&] {
        outcome = blockingExchange(port, setup);
        done = true;
    });
    test::runLoopUntil([&] { return done.load(); }, 15s);
    client.join();
    return outcome;
}

class TlsSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto& identity = test::testCertificate(QStringLiteral("server"));
        server.listen(identity.keyPem, identity.certificatePem, QHostAddress::LocalHost, 0);
    }

    HttpsServer server{&answerWithFingerprint};
    const test::TestCertificate& alice = test::testCertificate(QStringLiteral("client"));
    const test::TestCertificate& mallory = test::testCertificate(QStringLiteral("other-client"));
};

// Regression: the server kept every TLS 1.2 session (with the client's chain) in its own cache,
// so that anyone could make it hold gigabytes; a client without tickets is now never resumed.
TEST_F(TlsSessionTest, ATls12SessionWithoutTicketIsNotKeptByTheServer) {
    ClientSetup setup;
    setup.maxVersion = TLS1_2_VERSION;
    setup.tickets = false;
    setup.identity = &alice;
    const ClientOutcome first = exchange(server.port(), setup);
    ASSERT_TRUE(first.answered);
    ASSERT_TRUE(first.session);
    setup.offer = first.session.get();
    const ClientOutcome second = exchange(server.port(), setup);
    ASSERT_TRUE(second.answered);
    EXPECT_FALSE(second.resumed);
    EXPECT_EQ(second.seen, alice.fingerprint.toStdString());
}

// A resumed session brings the certificate of the handshake that made it, whatever the resuming
// client holds: resumption never adds a certificate nor switches to another.
TEST_F(TlsSessionTest, AResumedSessionKeepsTheCertificateOfItsFirstHandshake) {
    struct Case {
        const char* name;
        int version;
        const test::TestCertificate* first;
        std::string expected;
    };
    for (const Case& c :
         {Case{"TLS 1.2 ticket, with a certificate", TLS1_2_VERSION, &alice, alice.fingerprint.toStdString()},
          Case{"TLS 1.2 ticket, without one", TLS1_2_VERSION, nullptr, "none"},
          Case{"TLS 1.3 ticket, with a certificate", TLS1_3_VERSION, &alice, alice.fingerprint.toStdString()},
          Case{"TLS 1.3 ticket, without one", TLS1_3_VERSION, nullptr, "none"}}) {
        ClientSetup setup;
        setup.maxVersion = c.version;
        setup.identity = c.first;
        const ClientOutcome first = exchange(server.port(), setup);
        ASSERT_TRUE(first.answered) << c.name;
        ASSERT_TRUE(first.session) << c.name;
        EXPECT_EQ(first.seen, c.expected) << c.name;

        setup.identity = &mallory;
        setup.offer = first.session.get();
        const ClientOutcome resumed = exchange(server.port(), setup);
        ASSERT_TRUE(resumed.answered) << c.name;
        EXPECT_TRUE(resumed.resumed) << c.name << ": tickets keep resumption working";
        EXPECT_EQ(resumed.seen, c.expected) << c.name;
    }
}

// The request and the client's close_notify come in one read; the answer to what came before
// the close still goes out before the server closes.
TEST_F(TlsSessionTest, AClientThatClosesRightAfterItsRequestStillGetsTheAnswer) {
    ClientSetup setup;
    setup.identity = &alice;
    setup.closeBeforeReading = true;
    for (const int version : {TLS1_2_VERSION, TLS1_3_VERSION}) {
        setup.maxVersion = version;
        const ClientOutcome outcome = exchange(server.port(), setup);
        EXPECT_TRUE(outcome.answered) << version;
        EXPECT_EQ(outcome.seen, alice.fingerprint.toStdString()) << version;
    }
    EXPECT_TRUE(test::runLoopUntil([&] { return server.openConnectionCount() == 0; }, 2s));
}

TEST_F(TlsSessionTest, AChainLongerThanOnePeersCertificateIsRefused) {
    ClientSetup setup;
    setup.identity = &alice;
    // About 30 KB: far below OpenSSL's own limit, far above what a peer sends.
    setup.extraChainCertificates = 40;
    for (const int version : {TLS1_2_VERSION, TLS1_3_VERSION}) {
        setup.maxVersion = version;
        EXPECT_FALSE(exchange(server.port(), setup).answered) << version;
    }
    setup.extraChainCertificates = 0;
    const ClientOutcome alone = exchange(server.port(), setup);
    ASSERT_TRUE(alone.answered);
    EXPECT_EQ(alone.seen, alice.fingerprint.toStdString());
    EXPECT_TRUE(test::runLoopUntil([&] { return server.openConnectionCount() == 0; }, 2s));
}

TEST_F(TlsSessionTest, RenegotiationIsRefusedAndTheFirstCertificateStays) {
    ClientSetup setup;
    setup.maxVersion = TLS1_2_VERSION;
    setup.identity = &alice;
    setup.renegotiate = true;
    const ClientOutcome outcome = exchange(server.port(), setup);
    ASSERT_TRUE(outcome.answered);
    EXPECT_EQ(outcome.seen, alice.fingerprint.toStdString());
    EXPECT_FALSE(outcome.renegotiated) << outcome.seenAfterRenegotiation;
}

} // namespace
} // namespace tavrimex
