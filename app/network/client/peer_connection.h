#pragma once

#include "core/async/event_waiter.h"
#include "network/client/peer_answer.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <functional>
#include <memory>

namespace tavrimex {

// One TLS connection to a peer endpoint carrying one HTTP/1.1 exchange at a time.
// Failures are thrown as PeerRequestFailure.
class PeerConnection {
public:
    // The certificate decision of the handshake; false refuses the peer.
    using CertificateCheck = std::function<bool(const QSslCertificate&)>;

    PeerConnection(QString host, int port, const QSslConfiguration& configuration);
    ~PeerConnection();
    PeerConnection(const PeerConnection&) = delete;
    PeerConnection& operator=(const PeerConnection&) = delete;

    // TCP connect and TLS handshake before the deadline.
    QCoro::Task<> open(CertificateCheck check, QDeadlineTimer deadline);
    // Hands every byte to the network before the deadline.
    QCoro::Task<> write(QByteArray bytes, QDeadlineTimer deadline);
    // Reads one complete answer before the deadline; afterwards reusable() says whether
    // the connection may carry another request.
    QCoro::Task<PeerAnswer> readAnswer(QDeadlineTimer deadline);

    // Connected, encrypted and with nothing unread.
    bool usable() const;
    bool reusable() const { return m_reusable && usable(); }
    QString fingerprint() const { return m_fingerprint; }
    const QString& host() const { return m_host; }
    int port() const { return m_port; }

    // Called (from the event loop) whenever the socket reports something while no
    // exchange runs, so an idle connection that the peer closed can be dropped.
    void setIdleEventHandler(std::function<void()> handler) { m_idleHandler = std::move(handler); }
    void startIdleTimer(std::chrono::milliseconds timeout, std::function<void()> onExpired);
    void stopIdleTimer();

    bool busy = false;

    void close();

private:
    void onSocketEvent();
    void decideCertificate();
    [[noreturn]] void throwConnectFailure();

    struct SocketDeleter {
        void operator()(QSslSocket* socket) const;
    };

    QString m_host;
    int m_port = 0;
    std::unique_ptr<QSslSocket, SocketDeleter> m_socket;
    EventWaiter m_waiter;
    QObject m_context;
    QTimer m_idleTimer;
    std::function<void()> m_idleHandler;
    std::function<void()> m_idleExpired;
    CertificateCheck m_check;
    QString m_fingerprint;
    bool m_decided = false;
    bool m_certificateRefused = false;
    bool m_reusable = false;
    bool m_exchangeRunning = false;
};

} // namespace tavrimex
