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

} // namespace

TlsSocket::TlsSocket(int descriptor, const QHostAddress& peerAddress, const TlsContext& context,
                     QObject* parent)
    : QObject(parent), m_descriptor(descriptor), m_context(&context), m_peerAddress(peerAddress) {
    // The answer follows the handshake's last flight as a separate small write; without this,
    // Nagle's algorithm can hold it back until the client acknowledges that flight.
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
    if (!m_ssl || SSL_set_fd(m_ssl.get(), m_descriptor) != 1) {
        fail(lastTlsError("cannot set up the TLS connection"));
        return;
    }
    SSL_set_accept_state(m_ssl.get());
    m_state = State::handshaking;
    m_readNotifier = std::make_unique<QSocketNotifier>(qintptr(m_descriptor), QSocketNotifier::Read);
    connect(m_readNotifier.get(), &QSocketNotifier::activated, this, &TlsSocket::drive);
    // The write notifier is made when a write first has to wait (waitsForSocket): on loopback
    // and on a quiet link that never happens, and each notifier added to or taken from the
    // event loop wakes it once more.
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
    if (m_state == State::encrypted) {
        // Written at once where the kernel takes it; the caller asks bytesToWrite() instead of
        // being called back from inside this call.
        flushWrites(false);
    }
}

void TlsSocket::disconnectFromHost() {
    if (m_state == State::closed) {
        return;
    }
    m_closeRequested = true;
    if (m_state == State::encrypted && !m_writeBuffer.isEmpty()) {
        return; // closed once the queue is out
    }
    shutdownAndClose();
}

void TlsSocket::abort() {
    closeDescriptor();
}

void TlsSocket::drive() {
    m_driveScheduled = false;
    QPointer<TlsSocket> self(this);
    if (m_state == State::handshaking) {
        handshake();
    }
    if (self && m_state == State::encrypted) {
        flushWrites(true);
    }
    if (self && m_state == State::encrypted) {
        readIncoming();
    }
}

void TlsSocket::handshake() {
    ERR_clear_error();
    const int result = SSL_do_handshake(m_ssl.get());
    if (result == 1) {
        m_state = State::encrypted;
        emit encrypted();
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
        emit readyRead();
        if (!self || m_state != State::encrypted) {
            return;
        }
    }
    if (failed) {
        fail(lastTlsError("TLS read failed"));
    } else if (m_peerClosed) {
        closeDescriptor();
        emit disconnected();
    }
}

void TlsSocket::flushWrites(bool notify) {
    bool wrote = false;
    while (!m_writeBuffer.isEmpty()) {
        ERR_clear_error();
        const int length = int(std::min<qsizetype>(m_writeBuffer.size(), INT_MAX));
        const int result = SSL_write(m_ssl.get(), m_writeBuffer.constData(), length);
        if (result > 0) {
            m_writeBuffer.remove(0, result);
            wrote = true;
            continue;
        }
        if (!waitsForSocket(result)) {
            fail(lastTlsError("TLS write failed"));
        }
        return;
    }
    if (wrote && notify) {
        QPointer<TlsSocket> self(this);
        emit bytesWritten();
        if (!self || m_state != State::encrypted) {
            return;
        }
    }
    if (m_closeRequested && notify) {
        shutdownAndClose();
    }
}

bool TlsSocket::waitsForSocket(int result) {
    switch (SSL_get_error(m_ssl.get(), result)) {
    case SSL_ERROR_WANT_READ:
        return true;
    case SSL_ERROR_WANT_WRITE:
        if (!m_writeNotifier) {
            m_writeNotifier =
                std::make_unique<QSocketNotifier>(qintptr(m_descriptor), QSocketNotifier::Write);
            connect(m_writeNotifier.get(), &QSocketNotifier::activated, this, [this] {
                m_writeNotifier->setEnabled(false);
                drive();
            });
        } else {
            m_writeNotifier->setEnabled(true);
        }
        return true;
    default:
        return false;
    }
}

void TlsSocket::shutdownAndClose() {
    if (m_state == State::encrypted) {
        // One call queues and sends close_notify; the peer's own close_notify is not awaited.
        ERR_clear_error();
        SSL_shutdown(m_ssl.get());
        ERR_clear_error();
    }
    closeDescriptor();
    emit disconnected();
}

void TlsSocket::fail(const QString& reason) {
    m_errorString = reason;
    closeDescriptor();
    emit errorOccurred();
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
