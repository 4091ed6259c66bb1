/*
 * Turns a peer request into an exchange for the connection layer and judges the answer that comes
 * back. The time-outs of client and request are first reduced to values a timer can hold, then the
 * exchange runs, the body is decoded, and an unsuccessful status becomes an exception. Each client
 * creates its own connection layer on first use and keeps it, so consecutive requests can share
 * connections. The factories at the end build clients that differ in their time-outs but share one
 * certificate registry.
 */
#include "network/client/peer_request_client.h"

namespace tavrimex {

namespace {

// Maps negative and too long time-outs to -1, which the connection layer reads as no timer. 30
// days are 2,592,000,000 ms, above the 2,147,483,647 of INT_MAX, so they become -1; 2000 ms pass
// unchanged, and so does zero, which expires at once.
std::chrono::milliseconds timerOrNone(std::chrono::milliseconds timeout) {
    if (timeout.count() < 0 || timeout > PeerRequestClient::kLongestTimer) {
        return std::chrono::milliseconds{-1};
    }
    return timeout;
}

} // namespace

PeerRequest PeerRequest::get(const QUrl& url, std::optional<QString> expectedFingerprint) {
    PeerRequest request;
    request.method = "GET";
    request.url = url;
    request.expectedFingerprint = std::move(expectedFingerprint);
    return request;
}

// The body is serialized here, so the request keeps no reference to the JSON value.
PeerRequest PeerRequest::postJson(const QUrl& url, const Json& body,
                                  std::optional<QString> expectedFingerprint) {
    PeerRequest request;
    request.method = "POST";
    request.url = url;
    request.contentType = "application/json; charset=utf-8";
    request.body = json::dump(body);
    request.expectedFingerprint = std::move(expectedFingerprint);
    return request;
}

PeerRequestClient::PeerRequestClient(std::chrono::milliseconds timeout, PeerClientIdentity identity,
                                     std::shared_ptr<PeerCertificateRegistry> registry,
                                     std::optional<std::chrono::milliseconds> receiveTimeout,
                                     PeerHttpClientOptions options)
    : m_timeout(timeout), m_receiveTimeout(receiveTimeout), m_identity(std::move(identity)),
      m_registry(std::move(registry)), m_options(options) {}

// Letting go of the pointer would not be enough: a running send holds its own, and its exchange
// would carry on. Shutdown makes it fail instead.
PeerRequestClient::~PeerRequestClient() {
    if (m_http) {
        m_http->shutdown();
    }
}

PeerHttpClient& PeerRequestClient::connections() {
    if (!m_http) {
        m_http = createPeerHttpClient(m_identity, m_registry, m_options);
    }
    return *m_http;
}

// No member is read after the co_await, so the coroutine can finish after this client is
// destroyed. The request is taken by value for the same reason: it lives in the coroutine.
QCoro::Task<PeerAnswer> PeerRequestClient::send(PeerRequest request) {
    PeerExchange exchange;
    exchange.method = request.method;
    exchange.url = request.url;
    exchange.contentType = request.contentType;
    exchange.body = request.body;
    exchange.expectedFingerprint = request.expectedFingerprint;
    const std::chrono::milliseconds connectTimeout = timerOrNone(m_timeout);
    // The clock starts here and also covers waiting for a free connection. Sending gets the same
    // length of time, but counted from its own start.
    exchange.connectDeadline =
        connectTimeout.count() < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(connectTimeout);
    exchange.sendTimeout = connectTimeout;
    // A value in the request wins even when it is negative, so a single request can switch off the
    // client's receive limit.
    const std::optional<std::chrono::milliseconds> receive =
        request.receiveTimeout ? request.receiveTimeout : m_receiveTimeout;
    exchange.receiveTimeout = receive ? timerOrNone(*receive) : std::chrono::milliseconds{-1};

    // Hold the connection layer for the whole exchange, even if this client goes away.
    std::shared_ptr<PeerHttpClient> http = connections().shared_from_this();
    PeerAnswer answer = co_await http->perform(std::move(exchange));
    // Decoding comes before the status check, so the answer inside a thrown failure is decoded
    // too.
    decodeAnswerBody(answer);
    if (!answer.isSuccess()) {
        throw PeerRequestFailure(std::move(answer));
    }
    co_return answer;
}

// Not a coroutine itself: the URL is copied into the request before send is called, so the
// caller's reference need not outlive this call. An empty receive time-out leaves the client's own
// in force.
QCoro::Task<PeerAnswer> PeerRequestClient::get(const QUrl& url, std::optional<QString> expectedFingerprint,
                                               std::optional<std::chrono::milliseconds> receiveTimeout) {
    PeerRequest request = PeerRequest::get(url, std::move(expectedFingerprint));
    request.receiveTimeout = receiveTimeout;
    return send(std::move(request));
}

// As with get, the references are used up before the task is returned.
QCoro::Task<PeerAnswer> PeerRequestClient::postJson(const QUrl& url, const Json& body,
                                                    std::optional<QString> expectedFingerprint,
                                                    std::optional<std::chrono::milliseconds> receiveTimeout) {
    PeerRequest request = PeerRequest::postJson(url, body, std::move(expectedFingerprint));
    request.receiveTimeout = receiveTimeout;
    return send(std::move(request));
}

std::unique_ptr<PeerRequestClient>
createPeerRequestClient(std::chrono::milliseconds timeout, const PeerClientIdentity& identity,
                        std::shared_ptr<PeerCertificateRegistry> registry,
                        std::optional<std::chrono::milliseconds> receiveTimeout) {
    return std::make_unique<PeerRequestClient>(timeout, identity, std::move(registry), receiveTimeout);
}

// The registry is shared but the connection pools are not: each client has its own, so the limit
// of connections per endpoint applies to each client separately.
HttpClients createHttpClients(const PeerClientIdentity& identity,
                              std::shared_ptr<PeerCertificateRegistry> registry) {
    HttpClients clients;
    clients.discoveryClient = createPeerRequestClient(HttpClients::kDiscoveryTimeout, identity, registry,
                                                      HttpClients::kDiscoveryTimeout);
    clients.statusClient =
        createPeerRequestClient(HttpClients::kStatusTimeout, identity, registry, HttpClients::kStatusTimeout);
    // With 30 days and no receive time-out, connecting, sending and receiving all run without a
    // timer unless a request sets a receive limit.
    clients.commandsClient = createPeerRequestClient(HttpClients::kCommandsTimeout, identity, registry);
    return clients;
}

} // namespace tavrimex
