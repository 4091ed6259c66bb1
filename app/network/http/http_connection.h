#pragma once

#include "network/http/admission_policy.h"
#include "network/http/http_handler.h"
#include "network/http/http_limits.h"
#include "network/http/http_request_framer.h"
#include "network/http/tls_socket.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

namespace tavrimex {

// One TLS connection from its handshake on: frames HTTP/1.1 requests from the socket's bytes with
// the Beast parser, serves them one at a time through the handler, and writes the
// answers with the Beast serializer. Keep-alive is supported; a connection that breaks a
// limit is answered where HTTP allows it and closed, without affecting other connections.
class HttpConnection : public QObject, private TlsSocketEvents {
    Q_OBJECT
public:
    // The handler is the server's, shared: a connection does not copy it.
    HttpConnection(TlsSocket* socket, std::shared_ptr<const HttpHandler> handler,
                   const HttpServerLimits& limits, QObject* parent = nullptr);
    ~HttpConnection() override;

    // Starts the server side of the handshake; requests are read once it is done.
    void start();

    // Drops the connection at once; an answer still being prepared is never sent.
    void abort();
    QHostAddress remoteAddress() const { return m_remoteAddress; }
    // In its handshake, or waiting for a request of which no byte has arrived: closing it
    // loses nothing the peer has sent.
    bool isIdle() const;
    ConnectionPhase phase() const;
    // Since the connection was accepted (zero before start()).
    std::chrono::milliseconds age() const;
    // Since the first byte of the request being read (zero when none has begun).
    std::chrono::milliseconds requestAge() const;
    // At least one request arrived complete (and was handed to the handler).
    bool servedRequest() const { return m_servedRequest; }

signals:
    // The connection is finished; the owner deletes it.
    void closed();

private:
    void tlsEncrypted() override;
    void tlsReadyRead() override { onReadyRead(); }
    void tlsBytesWritten() override { onBytesWritten(); }
    void tlsDisconnected() override { finish(); }
    void tlsErrorOccurred() override;
    void onReadyRead();
    void parseBuffered();
    void startRequest();
    void onRequestBytes();
    void dispatch();
    void respond(HttpResponse response, bool keepAlive, bool isHead);
    void onBytesWritten();
    void finishWrite();
    void closeAfterError(int status, const QByteArray& text);
    void finish();
    // The connection is closed once `after` has passed without another deadline being set.
    void setTimeout(std::chrono::milliseconds after);
    void clearTimeout();
    void onTimer();
    static QCoro::Task<> serve(QPointer<HttpConnection> self, std::shared_ptr<const HttpHandler> handler,
                               HttpRequest request, bool keepAlive, bool isHead);

    TlsSocket* m_socket;
    std::shared_ptr<const HttpHandler> m_handler;
    HttpServerLimits m_limits;
    std::unique_ptr<HttpRequestFramer> m_framer;
    QTimer m_timer;
    // When the connection times out, and when the timer fires (no later than that).
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    std::chrono::steady_clock::time_point m_timerDue;
    QHostAddress m_remoteAddress;
    // Since the connection was accepted, and since the current request could begin.
    QElapsedTimer m_sinceAccepted;
    QElapsedTimer m_sinceRequestStart;
    QElapsedTimer m_sinceFirstRequestByte;
    bool m_servedRequest = false;
    bool m_requestBegun = false;
    bool m_spoken = false;
    std::optional<QString> m_peerFingerprint;
    ClientPresence m_presence = ClientPresence::forConnection();
    // The server, not the client, ended the connection.
    bool m_closedHere = false;
    bool m_busy = false;
    bool m_writing = false;
    bool m_closeAfterWrite = false;
    bool m_finished = false;
    bool m_encrypted = false;
    // Dropping the rest of a refused body before closing.
    bool m_lingering = false;
    bool m_lingerAfterWrite = false;
    long long m_lingeredBytes = 0;
    std::function<void()> m_afterSent;
};

} // namespace tavrimex
