#include "network/http/tls_socket.h"

#include <QPointer>
#include <QSocketNotifier>

#include <openssl/err.h>
#include <openssl/x509.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace tavrimex {

namespace {

QString lastTlsError(const char* what) {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) {
        return QString::fromLatin1(what);
    }
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLatin1(text);
}

// How far encryption runs ahead of what the kernel has taken.
constexpr qsizetype kCipherAhead = 16 * 1024;

// OpenSSL's output BIO: the records it makes are gathered in the socket's buffer, which the
// socket hands to the kernel itself at the end of each turn. A ticket, an answer and
// close_notify made in one turn then leave in one send() and one TCP segment, instead of one
// each (and as many wake-ups of the peer).
int appendRecords(BIO* bio, const char* data, size_t length, size_t* written) {
    static_cast<QByteArray*>(BIO_get_data(bio))->append(data, qsizetype(length));
    *written = length;
    return 1;
}

long recordsControl(BIO*, int command, long, void*) {
    return command == BIO_CTRL_FLUSH ? 1 : 0; // a flush waits for the end of the turn
}

int recordsCreate(BIO* bio) {
    BIO_set_init(bio, 1);
    return 1;
}

const BIO_METHOD* recordsMethod() {
    static BIO_METHOD* const method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "tavrimex records");
        if (m) {
            BIO_meth_set_write_ex(m, appendRecords);
            BIO_meth_set_ctrl(m, recordsControl);
            BIO_meth_set_create(m, recordsCreate);
        }
        return m;
    }();
    return method;
}

} // namespace

TlsSocket::TlsSocket(int descriptor, const QHostAddress& peerAddress, const TlsContext& context,
                     QObject* parent)
    : QObject(parent), m_descriptor(descriptor), m_context(&context), m_peerAddress(peerAddress) {
    // The answer may follow the handshake's last flight as a separate small write; without
    // this, Nagle's algorithm can hold it back until the client acknowledges that flight.
    const int on = 1;
    ::setsockopt(m_descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

TlsSocket::~TlsSocket() {
    closeDescriptor();
}

void TlsSocket::startServerEncryption() {
    if (m_state != State::idle) {
        return;
    }
    m_ssl = m_context->newConnection();
    BIO* input = m_ssl ? BIO_new_socket(m_descriptor, BIO_NOCLOSE) : nullptr;
    BIO* output = input && recordsMethod() ? BIO_new(recordsMethod()) : nullptr;
    if (!output) {
        BIO_free(input);
        fail(lastTlsError("cannot set up the TLS connection"));
        return;
    }
    BIO_set_data(output, &m_cipherOut);
    SSL_set_bio(m_ssl.get(), input, output);
    SSL_set_accept_state(m_ssl.get());
    m_state = State::handshaking;
    m_readNotifier = std::make_unique<QSocketNotifier>(qintptr(m_descriptor), QSocketNotifier::Read);
    connect(m_readNotifier.get(), &QSocketNotifier::activated, this, &TlsSocket::drive);
    // The write notifier is made when a send first has to wait: on loopback and on a quiet
    // link that never happens, and each notifier added to or taken from the event loop wakes
    // it once more.
    // Nothing is tried before the client's first flight is there: a call now would only
    // report that it has to wait.
}

std::optional<QString> TlsSocket::peerCertificateFingerprint() const {
    const X509* certificate = m_ssl ? SSL_get0_peer_certificate(m_ssl.get()) : nullptr;
    if (!certificate) {
        return std::nullopt;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(certificate, EVP_sha1(), digest, &length) != 1) {
        ERR_clear_error();
        return std::nullopt;
    }
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

QByteArray TlsSocket::readAll() {
    QByteArray bytes = std::move(m_readBuffer);
    m_readBuffer.clear();
    if (m_state == State::encrypted && m_readNotifier && !m_readNotifier->isEnabled()) {
        m_readNotifier->setEnabled(true);
        // Records OpenSSL already holds do not make the descriptor readable again.
        scheduleDrive();
    }
    return bytes;
}

void TlsSocket::write(const QByteArray& bytes) {
    if (m_state == State::closed || m_closeRequested) {
        return;
    }
    m_writeBuffer += bytes;
    m_notifyWritten = true;
    if (m_state == State::encrypted && !m_inDrive) {
        // Written at once where the kernel takes it; the caller asks bytesToWrite() instead of
        // being called back from inside this call. Within drive() it leaves at the turn's end.
        flushWrites(false);
    }
}

void TlsSocket::disconnectFromHost() {
    if (m_state == State::closed) {
        return;
    }
    m_closeRequested = true;
    if (m_state != State::encrypted) {
        closeDescriptor();
        m_events->tlsDisconnected();
        return;
    }
    if (!m_inDrive) {
        flushWrites(true); // closes once the queue and close_notify are out
    }
}

void TlsSocket::abort() {
    closeDescriptor();
}

void TlsSocket::drive() {
    m_driveScheduled = false;
    QPointer<TlsSocket> self(this);
    m_inDrive = true;
    if (m_state == State::handshaking) {
        handshake();
    }
    if (self && m_state == State::encrypted) {
        readIncoming();
    }
    if (!self) {
        return;
    }
    m_inDrive = false;
    // What this turn made (a flight, a ticket, an answer, close_notify) leaves together.
    if (m_state != State::closed) {
        flushWrites(true);
    }
}

void TlsSocket::handshake() {
    ERR_clear_error();
    const int result = SSL_do_handshake(m_ssl.get());
    if (result == 1) {
        m_state = State::encrypted;
        m_events->tlsEncrypted();
        return;
    }
    if (!waitsForSocket(result)) {
        fail(lastTlsError("TLS handshake failed"));
    }
}

void TlsSocket::readIncoming() {
    bool received = false;
    bool failed = false;
    while (!m_peerClosed) {
        if (m_readLimit > 0 && m_readBuffer.size() >= m_readLimit) {
            // Back-pressure: the rest waits in OpenSSL and the kernel until readAll().
            m_readNotifier->setEnabled(false);
            break;
        }
        char chunk[16384];
        ERR_clear_error();
        const int result = SSL_read(m_ssl.get(), chunk, int(sizeof chunk));
        if (result > 0) {
            m_readBuffer.append(chunk, result);
            received = true;
            continue;
        }
        const int error = SSL_get_error(m_ssl.get(), result);
        if (error == SSL_ERROR_ZERO_RETURN) {
            m_peerClosed = true;
        } else if (!waitsForSocket(result)) {
            failed = true;
        }
        break;
    }
    QPointer<TlsSocket> self(this);
    if (received) {
        m_events->tlsReadyRead();
        if (!self || m_state != State::encrypted) {
            return;
        }
    }
    if (failed) {
        fail(lastTlsError("TLS read failed"));
    } else if (m_peerClosed) {
        // An answer made for what came before the close still goes out, as far as the kernel
        // takes it now.
        if (!sendPending()) {
            return;
        }
        closeDescriptor();
        m_events->tlsDisconnected();
    }
}

void TlsSocket::flushWrites(bool notify) {
    QPointer<TlsSocket> self(this);
    if (!sendPending() || bytesToWrite() > 0) {
        return; // failed, or the write notifier calls again
    }
    if (m_notifyWritten) {
        m_notifyWritten = false;
        if (notify) {
            m_events->tlsBytesWritten();
            if (!self || m_state != State::encrypted) {
                return;
            }
        }
    }
    if (m_shutdownQueued) {
        closeDescriptor();
        m_events->tlsDisconnected();
    }
}

bool TlsSocket::sendPending() {
    for (;;) {
        if (m_state == State::encrypted) {
            while (!m_writeBuffer.isEmpty() && m_cipherOut.size() < kCipherAhead) {
                ERR_clear_error();
                const int length = int(std::min(m_writeBuffer.size(), kCipherAhead));
                const int result = SSL_write(m_ssl.get(), m_writeBuffer.constData(), length);
                if (result <= 0) {
                    if (waitsForSocket(result)) {
                        break;
                    }
                    fail(lastTlsError("TLS write failed"));
                    return false;
                }
                m_writeBuffer.remove(0, result);
            }
            if (m_closeRequested && m_writeBuffer.isEmpty() && !m_shutdownQueued) {
                // One call makes close_notify; the peer's own close_notify is not awaited.
                m_shutdownQueued = true;
                ERR_clear_error();
                SSL_shutdown(m_ssl.get());
                ERR_clear_error();
            }
        }
        if (m_cipherOut.isEmpty()) {
            return true;
        }
        const ssize_t sent =
            ::send(m_descriptor, m_cipherOut.constData(), size_t(m_cipherOut.size()), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                waitForWritable();
                return true;
            }
            fail(QStringLiteral("TLS write failed: ") + qt_error_string(errno));
            return false;
        }
        m_cipherOut.remove(0, qsizetype(sent));
    }
}

void TlsSocket::waitForWritable() {
    if (!m_writeNotifier) {
        m_writeNotifier = std::make_unique<QSocketNotifier>(qintptr(m_descriptor), QSocketNotifier::Write);
        connect(m_writeNotifier.get(), &QSocketNotifier::activated, this, [this] {
            m_writeNotifier->setEnabled(false);
            drive();
        });
    } else {
        m_writeNotifier->setEnabled(true);
    }
}

bool TlsSocket::waitsForSocket(int result) {
    switch (SSL_get_error(m_ssl.get(), result)) {
    case SSL_ERROR_WANT_READ:
        return true;
    case SSL_ERROR_WANT_WRITE:
        waitForWritable();
        return true;
    default:
        return false;
    }
}

void TlsSocket::fail(const QString& reason) {
    m_errorString = reason;
    if (m_descriptor >= 0 && !m_cipherOut.isEmpty()) {
        // The alert that tells the peer why, where the kernel takes it.
        [[maybe_unused]] const ssize_t sent = ::send(m_descriptor, m_cipherOut.constData(),
                                                     size_t(m_cipherOut.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        m_cipherOut.clear();
    }
    closeDescriptor();
    m_events->tlsErrorOccurred();
}

void TlsSocket::closeDescriptor() {
    m_state = State::closed;
    if (m_readNotifier) {
        m_readNotifier->setEnabled(false);
    }
    if (m_writeNotifier) {
        m_writeNotifier->setEnabled(false);
    }
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
}

void TlsSocket::scheduleDrive() {
    if (m_driveScheduled) {
        return;
    }
    m_driveScheduled = true;
    QMetaObject::invokeMethod(this, &TlsSocket::drive, Qt::QueuedConnection);
}

} // namespace tavrimex
