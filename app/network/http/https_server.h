#pragma once

#include "network/http/admission_policy.h"
#include "network/http/http_handler.h"
#include "network/http/http_limits.h"
#include "platform/heap_trimmer.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

#include <memory>
#include <stdexcept>
#include <vector>

namespace tavrimex {

class HttpConnection;
class TlsContext;

// The listener could not be started: the port is taken, or the TLS layer refused the
// identity.
class HttpServerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An HTTPS/1.1 server on its own TLS layer (TlsContext, TlsSocket). It asks every client for its certificate
// without trusting any authority (self-signed peers are the norm) and hands the presented certificate's
// fingerprint to the handler, which decides what it proves.
class HttpsServer : public QObject {
    Q_OBJECT
public:
    explicit HttpsServer(HttpHandler handler, HttpServerLimits limits = {}, QObject* parent = nullptr);
    ~HttpsServer() override;

    // Binds with the given PEM key and certificate; throws HttpServerError.
    void listen(const QByteArray& privateKeyPem, const QByteArray& certificatePem,
                const QHostAddress& address, quint16 port);
    quint16 port() const;
    bool isListening() const;
    // Closes the listener and aborts every open connection at once.
    void close();
    // Connections in their TLS handshake or established.
    int openConnectionCount() const;

private:
    class Listener;
    void onIncomingConnection(int descriptor, const QHostAddress& peerAddress);
    void onConnectionClosed(HttpConnection* connection);
    bool makeRoomFor(const QHostAddress& address);

    std::shared_ptr<const HttpHandler> m_handler;
    HttpServerLimits m_limits;
    std::unique_ptr<TlsContext> m_tls;
    std::unique_ptr<Listener> m_listener;
    // In their handshake or established, oldest first.
    std::vector<HttpConnection*> m_connections;
    StalledAddresses m_stalledAddresses;
    // A burst of connections leaves its memory behind; given back once the server is idle.
    HeapTrimmer m_trimmer;
};

} // namespace tavrimex
