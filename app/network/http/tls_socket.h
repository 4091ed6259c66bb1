#pragma once

#include "network/http/tls_context.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QSocketNotifier;

namespace tavrimex {

// What a TlsSocket tells its owner, called directly (a connection is made for every accepted
// socket: signal connections would be made and taken down again each time). The socket may be
// closed from inside any of them; it is never deleted from inside one.
class TlsSocketEvents {
public:
    virtual void tlsEncrypted() = 0;
    virtual void tlsReadyRead() = 0;
    // Everything written has been handed to the kernel.
    virtual void tlsBytesWritten() = 0;
    // The peer closed, or disconnectFromHost finished.
    virtual void tlsDisconnected() = 0;
    // The handshake or the connection failed; the socket is closed.
    virtual void tlsErrorOccurred() = 0;

protected:
    ~TlsSocketEvents() = default;
};

// The server side of one TLS connection on an accepted descriptor, driven by OpenSSL from
// the event loop (socket notifiers; no thread, no blocking call). It offers what the HTTP
// layer needs of a socket: the handshake, plaintext in with a bounded buffer, plaintext out,
// an orderly close and an abort.
class TlsSocket : public QObject {
    Q_OBJECT
public:
    // Takes over an accepted, non-blocking descriptor from `peerAddress`; it is closed by
    // disconnectFromHost, abort or the destructor. The context is used only by
    // startServerEncryption, so a connection refused before it costs no TLS state.
    TlsSocket(int descriptor, const QHostAddress& peerAddress, const TlsContext& context,
              QObject* parent = nullptr);
    ~TlsSocket() override;
    TlsSocket(const TlsSocket&) = delete;
    TlsSocket& operator=(const TlsSocket&) = delete;

    // Who hears of the socket's events; set before startServerEncryption, outlives the socket.
    void setEvents(TlsSocketEvents* events) { m_events = events; }
    void startServerEncryption();
    bool isEncrypted() const { return m_state == State::encrypted; }
    QHostAddress peerAddress() const { return m_peerAddress; }
    // Lower-case hex SHA-1 of the certificate the client presented; nullopt for none.
    std::optional<QString> peerCertificateFingerprint() const;
    QString errorString() const { return m_errorString; }

    // Reading from the connection pauses while this many plaintext bytes wait unread.
    void setReadBufferSize(qint64 bytes) { m_readLimit = bytes; }
    QByteArray readAll();
    void write(const QByteArray& bytes);
    // Bytes not yet handed to the kernel: plaintext, and records made of it.
    qint64 bytesToWrite() const { return m_writeBuffer.size() + m_cipherOut.size(); }
    // Sends what is queued and close_notify, then closes; tlsDisconnected follows (within this
    // call when the kernel takes it all at once).
    void disconnectFromHost();
    // Closes at once; nothing queued is sent and no signal follows.
    void abort();

private:
    enum class State { idle, handshaking, encrypted, closed };

    void drive();
    void handshake();
    void readIncoming();
    void flushWrites(bool notify);
    // Encrypts queued plaintext (a bounded amount ahead of the kernel), adds close_notify once
    // a close is requested and all is encrypted, and hands the records to the kernel until it
    // takes no more. False when the connection failed (it is closed and reported then).
    bool sendPending();
    void waitForWritable();
    // Interprets a failed OpenSSL call: true when it only has to wait for the socket.
    bool waitsForSocket(int result);
    void fail(const QString& reason);
    void closeDescriptor();
    void scheduleDrive();

    int m_descriptor;
    const TlsContext* m_context;
    TlsSocketEvents* m_events = nullptr;
    // Records OpenSSL has made and the kernel has not taken yet (before m_ssl, which writes
    // into it, so that it outlives it).
    QByteArray m_cipherOut;
    SslPtr m_ssl;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
    State m_state = State::idle;
    QHostAddress m_peerAddress;
    QString m_errorString;
    QByteArray m_readBuffer;
    qint64 m_readLimit = 0;
    QByteArray m_writeBuffer;
    bool m_closeRequested = false;
    bool m_shutdownQueued = false;
    bool m_peerClosed = false;
    bool m_driveScheduled = false;
    // Within drive(): what is written waits for the end of the turn and goes out with the rest.
    bool m_inDrive = false;
    // Plaintext was queued since bytesWritten was last due.
    bool m_notifyWritten = false;
};

} // namespace tavrimex
