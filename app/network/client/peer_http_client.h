#pragma once

#include "network/client/peer_answer.h"
#include "network/client/peer_certificate_registry.h"
#include "network/client/peer_client_identity.h"
#include "platform/heap_trimmer.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace tavrimex {

class EventWaiter;
class PeerConnection;

// One exchange as the connection layer sees it.
struct PeerExchange {
    QByteArray method;
    QUrl url;
    QByteArray contentType;
    QByteArray body;
    // The fingerprint the caller expects of this peer; checked on every request, on new
    // and on reused connections alike.
    std::optional<QString> expectedFingerprint;
    QDeadlineTimer connectDeadline{QDeadlineTimer::Forever};
    // Send and receive limits start when their phase starts; negative = no timer.
    std::chrono::milliseconds sendTimeout{-1};
    std::chrono::milliseconds receiveTimeout{-1};
};

struct PeerHttpClientOptions {
    int maxConnectionsPerHost = 6;
    std::chrono::milliseconds idleTimeout = std::chrono::seconds(15);
};

// The connection layer: TLS that trusts no root certificate and decides by fingerprint,
// this installation's certificate for servers that ask for one, and a pool of keep-alive
// connections per endpoint.
class PeerHttpClient : public std::enable_shared_from_this<PeerHttpClient> {
public:
    PeerHttpClient(const PeerClientIdentity& identity, std::shared_ptr<PeerCertificateRegistry> registry,
                   PeerHttpClientOptions options);
    ~PeerHttpClient();

    // Runs one exchange; gives the answer whatever its status. Throws PeerRequestFailure.
    QCoro::Task<PeerAnswer> perform(PeerExchange exchange);

    // Closes every connection; exchanges still running fail with connectionFailed.
    void shutdown();

    int connectionCount(const QString& host, int port) const;
    int idleConnectionCount(const QString& host, int port) const;

private:
    struct HostPool {
        std::vector<std::shared_ptr<PeerConnection>> connections;
        std::vector<std::shared_ptr<EventWaiter>> waiting;
    };
    struct Lease {
        std::shared_ptr<PeerConnection> connection;
        bool reused = false;
    };

    QCoro::Task<Lease> acquire(QString host, int port, PeerExchange exchange);
    void release(const std::shared_ptr<PeerConnection>& connection, bool keep);
    void drop(const std::shared_ptr<PeerConnection>& connection);
    void wakeWaiting(const QString& key);

    QSslConfiguration m_configuration;
    std::shared_ptr<PeerCertificateRegistry> m_registry;
    PeerHttpClientOptions m_options;
    QHash<QString, HostPool> m_pools;
    std::vector<std::shared_ptr<PeerConnection>> m_retired;
    QTimer m_reaper;
    // What a burst of connections to many peers held is given back once none is left.
    HeapTrimmer m_trimmer;
    bool m_shutDown = false;
};

std::shared_ptr<PeerHttpClient> createPeerHttpClient(const PeerClientIdentity& identity,
                                                     std::shared_ptr<PeerCertificateRegistry> registry,
                                                     PeerHttpClientOptions options = {});

} // namespace tavrimex
