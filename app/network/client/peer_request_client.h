#pragma once

#include "core/records/json_mapping.h"
#include "network/client/peer_answer.h"
#include "network/client/peer_certificate_registry.h"
#include "network/client/peer_client_identity.h"
#include "network/client/peer_http_client.h"
#include "network/client/peer_request_failure.h"

#include <QByteArray>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <climits>
#include <memory>
#include <optional>

namespace tavrimex {

// One request to a peer.
struct PeerRequest {
    QByteArray method = "GET";
    QUrl url;
    QByteArray contentType;
    QByteArray body;
    // The fingerprint expected of the peer. When set, a connection whose certificate
    // differs is refused, new or reused, whatever the pins say.
    std::optional<QString> expectedFingerprint;
    // Replaces the client's receive time-out for this request.
    std::optional<std::chrono::milliseconds> receiveTimeout;

    static PeerRequest get(const QUrl& url, std::optional<QString> expectedFingerprint = std::nullopt);
    static PeerRequest postJson(const QUrl& url, const Json& body,
                                std::optional<QString> expectedFingerprint = std::nullopt);
};

// Sends requests to peers with one connect/send time-out and an optional receive
// time-out. A 2xx answer is returned decoded; any other status is thrown as a badStatus
// PeerRequestFailure that carries the answer; every other failure is a
// PeerRequestFailure of its kind.
class PeerRequestClient {
public:
    // Longer time-outs than a timer can hold (about 24.8 days, e.g. the commands client's
    // 30 days) run without a timer.
    static constexpr std::chrono::milliseconds kLongestTimer{INT_MAX};

    PeerRequestClient(std::chrono::milliseconds timeout, PeerClientIdentity identity,
                      std::shared_ptr<PeerCertificateRegistry> registry,
                      std::optional<std::chrono::milliseconds> receiveTimeout = std::nullopt,
                      PeerHttpClientOptions options = {});
    ~PeerRequestClient();
    PeerRequestClient(const PeerRequestClient&) = delete;
    PeerRequestClient& operator=(const PeerRequestClient&) = delete;

    QCoro::Task<PeerAnswer> send(PeerRequest request);
    QCoro::Task<PeerAnswer> get(const QUrl& url, std::optional<QString> expectedFingerprint,
                                std::optional<std::chrono::milliseconds> receiveTimeout = std::nullopt);
    QCoro::Task<PeerAnswer> get(const QUrl& url) { return get(url, std::nullopt); }
    QCoro::Task<PeerAnswer> postJson(const QUrl& url, const Json& body,
                                     std::optional<QString> expectedFingerprint,
                                     std::optional<std::chrono::milliseconds> receiveTimeout = std::nullopt);
    QCoro::Task<PeerAnswer> postJson(const QUrl& url, const Json& body) {
        return postJson(url, body, std::nullopt);
    }

    std::chrono::milliseconds timeout() const { return m_timeout; }
    std::optional<std::chrono::milliseconds> receiveTimeout() const { return m_receiveTimeout; }
    const std::shared_ptr<PeerCertificateRegistry>& registry() const { return m_registry; }
    // The connection layer, made on first use.
    PeerHttpClient& connections();

private:
    std::chrono::milliseconds m_timeout;
    std::optional<std::chrono::milliseconds> m_receiveTimeout;
    PeerClientIdentity m_identity;
    std::shared_ptr<PeerCertificateRegistry> m_registry;
    PeerHttpClientOptions m_options;
    std::shared_ptr<PeerHttpClient> m_http;
};

std::unique_ptr<PeerRequestClient>
createPeerRequestClient(std::chrono::milliseconds timeout, const PeerClientIdentity& identity,
                        std::shared_ptr<PeerCertificateRegistry> registry,
                        std::optional<std::chrono::milliseconds> receiveTimeout = std::nullopt);

// The three long-lived clients of one provider container, sharing its registry.
struct HttpClients {
    static constexpr std::chrono::milliseconds kDiscoveryTimeout{2000};
    static constexpr std::chrono::milliseconds kStatusTimeout{2000};
    // 30 days: bounded on paper, without a timer in practice (see kLongestTimer).
    static constexpr std::chrono::milliseconds kCommandsTimeout{std::chrono::hours(24 * 30)};

    std::unique_ptr<PeerRequestClient> discoveryClient;
    std::unique_ptr<PeerRequestClient> statusClient;
    // No receive time-out unless a request sets one.
    std::unique_ptr<PeerRequestClient> commandsClient;
};

HttpClients createHttpClients(const PeerClientIdentity& identity,
                              std::shared_ptr<PeerCertificateRegistry> registry);

} // namespace tavrimex
