/*
 * Carries out HTTP exchanges over a pool of TLS connections grouped by endpoint key. An exchange
 * checks its URL, leases a connection, opens it or rechecks the certificate of a reused one,
 * writes the request, reads the answer, and then gives the connection back or drops it. The pool
 * map is the shared state: leasing, returning and dropping all change it, and callers that find an
 * endpoint full sleep on a waiter there until something wakes them. Shutdown empties the map and
 * sets a flag that sleeping and running exchanges meet when they resume.
 */
#include "network/client/peer_http_client.h"

#include "network/client/http_answer_parser.h"
#include "network/client/peer_connection.h"
#include "network/client/peer_request_failure.h"

#include <QSslSocket>

#include <algorithm>

namespace tavrimex {

namespace {

// Path and query exactly as they go on the request line; a fragment is left out. The fully encoded
// form is ASCII, so toLatin1 loses nothing. A URL with no path and the query a=1 gives "/?a=1".
QByteArray requestTarget(const QUrl& url) {
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) {
        target = "/";
    }
    if (url.hasQuery()) {
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    }
    return target;
}

// QUrl returns an IPv6 host without brackets, so they are put back to keep its colons apart from
// the port: ::1 with port 8443 becomes "[::1]:8443". The port is written out even when it is 443.
QByteArray hostHeader(const QUrl& url) {
    QString host = url.host(QUrl::FullyEncoded);
    if (host.contains(QLatin1Char(':'))) {
        host = QLatin1Char('[') + host + QLatin1Char(']');
    }
    return (host + QLatin1Char(':') + QString::number(url.port())).toLatin1();
}

// Accepts ASCII letters only, which is narrower than an HTTP token: a hyphen is refused as well. A
// space or line break would change the structure of the request line.
bool isToken(const QByteArray& method) {
    return !method.isEmpty() && std::all_of(method.begin(), method.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

// Zero is not "no limit": it gives a deadline that has already expired. Only a negative value
// waits forever.
QDeadlineTimer deadlineIn(std::chrono::milliseconds timeout) {
    return timeout.count() < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeout);
}

} // namespace

PeerHttpClient::PeerHttpClient(const PeerClientIdentity& identity,
                               std::shared_ptr<PeerCertificateRegistry> registry,
                               PeerHttpClientOptions options)
    : m_registry(std::move(registry)), m_options(options) {
    m_reaper.setSingleShot(true);
    // The list is moved into a local first, so m_retired is already empty while the connections
    // are being destroyed. The timer is also the context object, which ends the callback together
    // with this client.
    QObject::connect(&m_reaper, &QTimer::timeout, &m_reaper,
                     [this] { auto retired = std::exchange(m_retired, {}); });
    m_configuration = QSslConfiguration::defaultConfiguration();
    // Peers use self-signed certificates: no authority is trusted, the fingerprint alone
    // decides (see PeerConnection).
    m_configuration.setCaCertificates({});
    m_configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    m_configuration.setProtocol(QSsl::TlsV1_2OrLater);
    // A client certificate is of use only with its key, so if either is null neither is set and
    // the handshake offers none.
    if (!identity.privateKey.isNull() && !identity.certificate.isNull()) {
        m_configuration.setPrivateKey(identity.privateKey);
        m_configuration.setLocalCertificate(identity.certificate);
    }
}

// A running perform holds a shared pointer to this object, so no exchange is in progress here;
// what is left to close are pooled connections.
PeerHttpClient::~PeerHttpClient() {
    shutdown();
}

void PeerHttpClient::shutdown() {
    m_shutDown = true;
    // The map is emptied before anything is closed, so a drop that follows from a close finds no
    // pool and leaves the lists being walked here alone. The flag is set earlier still, because a
    // woken waiter checks it first.
    auto pools = std::exchange(m_pools, {});
    for (HostPool& pool : pools) {
        for (const auto& connection : pool.connections) {
            connection->close();
        }
        for (const auto& waiter : pool.waiting) {
            waiter->notify();
        }
    }
}

// Counts busy connections and those still being opened. The lookup uses constFind because
// operator[] would add an empty pool for an endpoint that was only asked about.
int PeerHttpClient::connectionCount(const QString& host, int port) const {
    auto it = m_pools.constFind(endpointKey(host, port));
    return it == m_pools.constEnd() ? 0 : static_cast<int>(it->connections.size());
}

// Idle means not leased; a connection the peer has closed still counts until it is dropped.
int PeerHttpClient::idleConnectionCount(const QString& host, int port) const {
    auto it = m_pools.constFind(endpointKey(host, port));
    if (it == m_pools.constEnd()) {
        return 0;
    }
    return static_cast<int>(std::count_if(it->connections.begin(), it->connections.end(),
                                          [](const auto& c) { return !c->busy; }));
}

// Wakes everyone waiting for this endpoint, even if one place came free. Those who find nothing go
// back to waiting in acquire, which also takes their entry off the list, so the list is left
// unchanged here.
void PeerHttpClient::wakeWaiting(const QString& key) {
    auto it = m_pools.find(key);
    if (it == m_pools.end()) {
        return;
    }
    for (const auto& waiter : it->waiting) {
        waiter->notify();
    }
}

// Takes a connection out of service for good. It also works when the pool or its entry is already
// gone, as after shutdown.
void PeerHttpClient::drop(const std::shared_ptr<PeerConnection>& connection) {
    const QString key = endpointKey(connection->host(), connection->port());
    auto it = m_pools.find(key);
    if (it != m_pools.end()) {
        auto& list = it->connections;
        list.erase(std::remove(list.begin(), list.end(), connection), list.end());
    }
    connection->close();
    // This may run inside one of the connection's own timer or socket callbacks: keep it
    // until the event loop is back in control.
    m_retired.push_back(connection);
    m_reaper.start(0);
    wakeWaiting(key);
    // A pool with waiters must stay, even with no connections, because their entries live in it
    // until they resume.
    if (it != m_pools.end() && it->connections.empty() && it->waiting.empty()) {
        m_pools.erase(it);
    }
    if (m_pools.empty()) {
        m_trimmer.schedule();
    }
}

// Returns a leased connection to the pool, or drops it when it cannot carry another request. After
// shutdown it is dropped whatever its state, since the pool it came from no longer exists.
void PeerHttpClient::release(const std::shared_ptr<PeerConnection>& connection, bool keep) {
    if (!keep || m_shutDown || !connection->reusable()) {
        drop(connection);
        return;
    }
    connection->busy = false;
    // The connection stores these callbacks itself. A strong pointer to it would be a cycle that
    // keeps it alive, and one to the client would keep the client alive as long as a connection
    // sits idle.
    std::weak_ptr<PeerHttpClient> weakSelf = weak_from_this();
    std::weak_ptr<PeerConnection> weakConnection = connection;
    auto dropIfGone = [weakSelf, weakConnection](bool force) {
        auto self = weakSelf.lock();
        auto c = weakConnection.lock();
        // The busy test covers a callback that arrives after the connection was leased again.
        // Socket events drop only an unusable connection; the idle time-out drops a healthy one
        // too.
        if (self && c && !c->busy && (force || !c->usable())) {
            self->drop(c);
        }
    };
    connection->setIdleEventHandler([dropIfGone] { dropIfGone(false); });
    connection->startIdleTimer(m_options.idleTimeout, [dropIfGone] { dropIfGone(true); });
    wakeWaiting(endpointKey(connection->host(), connection->port()));
}

// Gives an idle connection, a new unopened one, or waits for either. Each round starts from the
// map again, because it may have changed during the wait. With a limit of 6 and six busy
// connections, the seventh caller sleeps until one is released or dropped, or its connect deadline
// passes.
QCoro::Task<PeerHttpClient::Lease> PeerHttpClient::acquire(QString host, int port, PeerExchange exchange) {
    const QString key = endpointKey(host, port);
    std::shared_ptr<EventWaiter> waiter;
    for (;;) {
        if (m_shutDown) {
            throw PeerRequestFailure(PeerRequestFailureKind::connectionFailed,
                                     QStringLiteral("The request client was closed"));
        }
        HostPool& pool = m_pools[key];
        if (waiter) {
            pool.waiting.erase(std::remove(pool.waiting.begin(), pool.waiting.end(), waiter),
                               pool.waiting.end());
        }
        // Reuse the idle connection that is still open, dropping any the peer closed.
        for (auto it = pool.connections.begin(); it != pool.connections.end();) {
            const auto& c = *it;
            if (!c->busy && !c->usable()) {
                c->close();
                it = pool.connections.erase(it);
                continue;
            }
            ++it;
        }
        for (const auto& c : pool.connections) {
            if (!c->busy) {
                // Marked before the coroutine returns, with no suspension since the test, so two
                // callers cannot get the same connection. The idle timer and handler are disarmed
                // because the socket is about to be used.
                c->busy = true;
                c->stopIdleTimer();
                c->setIdleEventHandler(nullptr);
                co_return Lease{c, true};
            }
        }
        if (static_cast<int>(pool.connections.size()) < m_options.maxConnectionsPerHost) {
            auto connection = std::make_shared<PeerConnection>(host, port, m_configuration);
            connection->busy = true;
            // Added to the pool before it is opened, so that connections still in their handshake
            // count towards the limit.
            pool.connections.push_back(connection);
            co_return Lease{connection, false};
        }
        // Tested only after the search, so a caller whose deadline has just passed still gets a
        // connection if one is free.
        if (exchange.connectDeadline.hasExpired()) {
            throw PeerRequestFailure(PeerRequestFailureKind::connectTimedOut,
                                     QStringLiteral("No free connection to %1 in time").arg(key));
        }
        if (!waiter) {
            waiter = std::make_shared<EventWaiter>();
        }
        pool.waiting.push_back(waiter);
        co_await waiter->wait(remainingFor(exchange.connectDeadline));
    }
}

QCoro::Task<PeerAnswer> PeerHttpClient::perform(PeerExchange exchange) {
    // Keeps the client alive across every suspension below, even if its owner lets go of it.
    auto self = shared_from_this();
    const QUrl& url = exchange.url;
    // The port must be written in the URL: QUrl::port() gives -1 when it is missing, which fails
    // the range check.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() || url.port() < 1 ||
        url.port() > 65535 || !isToken(exchange.method)) {
        throw PeerRequestFailure(PeerRequestFailureKind::otherFailure,
                                 QStringLiteral("Not a peer request: %1 %2")
                                     .arg(QString::fromLatin1(exchange.method), url.toDisplayString()));
    }
    const QString host = url.host();
    const int port = url.port();
    const std::optional<QString> expected =
        exchange.expectedFingerprint ? std::optional<QString>(exchange.expectedFingerprint->toLower())
                                     : std::nullopt;

    // Outside the try block because a failure here leaves no connection to drop.
    Lease lease = co_await acquire(host, port, exchange);
    const std::shared_ptr<PeerConnection> connection = lease.connection;
    bool released = false;
    try {
        if (lease.reused) {
            // A reused connection had its handshake for an earlier request: check this
            // request's expectation and the live pins again, so that pooling never lets a
            // certificate through that a new handshake would refuse.
            const QString fingerprint = connection->fingerprint();
            if ((expected && fingerprint != *expected) || !m_registry->pinsAccept(fingerprint, host, port)) {
                // The connection itself is fine for callers expecting this certificate.
                release(connection, true);
                released = true;
                throw PeerRequestFailure(
                    PeerRequestFailureKind::otherFailure,
                    QStringLiteral("The certificate of %1 was refused").arg(endpointKey(host, port)), false,
                    true);
            }
        } else {
            // Named, not a temporary inside the co_await: the GCC 12 coroutine rules in the README.
            PeerConnection::CertificateCheck check = [registry = m_registry, expected, host,
                                                      port](const QSslCertificate& certificate) {
                // Always consult the registry first: it records what the endpoint showed,
                // also when the expectation below refuses it.
                const bool pinsOk = registry->checkPinnedCertificate(certificate, host, port);
                return pinsOk && (!expected || certificateFingerprint(certificate) == *expected);
            };
            // The deadline is the one acquire waited on, so time spent queuing is taken from the
            // handshake: of 2000 ms, a wait of 1500 leaves 500.
            co_await connection->open(std::move(check), exchange.connectDeadline);
        }
        const QByteArray bytes = buildHttpRequest(exchange.method, requestTarget(url), hostHeader(url),
                                                  exchange.contentType, exchange.body);
        co_await connection->write(bytes, deadlineIn(exchange.sendTimeout));
        PeerAnswer answer = co_await connection->readAnswer(deadlineIn(exchange.receiveTimeout));
        release(connection, true);
        co_return answer;
    } catch (PeerRequestFailure& failure) {
        failure.setConnectionReused(lease.reused);
        if (!released) {
            // A connection that failed partway may hold half a request or answer, so it is not
            // pooled again. The flag skips this when the certificate recheck has already returned
            // it.
            drop(connection);
        }
        throw;
    } catch (...) {
        if (!released) {
            drop(connection);
        }
        throw;
    }
}

// The client must be owned by a shared_ptr: perform calls shared_from_this, which throws without
// one.
std::shared_ptr<PeerHttpClient> createPeerHttpClient(const PeerClientIdentity& identity,
                                                     std::shared_ptr<PeerCertificateRegistry> registry,
                                                     PeerHttpClientOptions options) {
    return std::make_shared<PeerHttpClient>(identity, std::move(registry), options);
}

} // namespace tavrimex
