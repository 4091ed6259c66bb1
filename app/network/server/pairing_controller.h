#pragma once

#include "core/async/lifetime_token.h"
#include "core/async/steady_clock.h"
#include "network/http/http_request.h"
#include "network/http/http_response.h"
#include "network/protocol/pair_dto.h"
#include "network/server/pairing_backoff.h"
#include "network/server/rate_limiter.h"
#include "network/server/server_environment.h"
#include "network/server/server_state.h"

#include <QCoroTask>

#include <chrono>
#include <memory>

namespace tavrimex {

class Router;

// What one server run describes itself with; fixed at start.
struct ServerRunValues {
    QString alias;
    QString fingerprint;
    int port = 0;
};

// What became of the pairing page's answer.
enum class PairingAnswerResult { answered, notWaiting };

inline constexpr int kInfoRequestsPerMinute = 60;
inline constexpr int kPairRequestsPerMinute = 10;
inline constexpr std::chrono::milliseconds kPairingDecisionTimeout = std::chrono::seconds(300);

// Serves info, hello, pair and show; limits info and pair requests per address and
// keeps at most one pairing request waiting for the user. A request whose requester hangs up
// ends at once; after one that ended without approval, its address and fingerprint wait a
// short while before they may ask again, and no prompt follows another before a short gap
// (kPairingPromptGap), whoever asks. Built once by the server
// notifier, so its buckets outlive restarts.
class PairingController {
public:
    PairingController(ServerStateAccess& access, PairingPorts ports, const MonotonicClock& clock,
                      std::chrono::milliseconds decisionTimeout = kPairingDecisionTimeout);

    void registerRoutes(Router& router, const ServerRunValues& values);

    QCoro::Task<HttpResponse> handleInfo(HttpRequest request, ServerRunValues values);
    QCoro::Task<HttpResponse> handleHello(HttpRequest request, ServerRunValues values);
    QCoro::Task<HttpResponse> handlePair(HttpRequest request, ServerRunValues values);
    HttpResponse handleShow(const HttpRequest& request);

    // The pairing page's answer to the request that waits (ServerState::pairCandidate). With
    // the page's candidate, its editedAlias, allowedPowerActions and hideDevice are what an
    // approval stores (the rest stays as the server built it), and the answer counts only
    // for the request that candidate came from. An approval stores first and then lets the
    // request answer, so the peer never holds a pairing this side did not keep; a failed
    // store throws and leaves the request unanswered, so the user can retry or decline.
    // notWaiting when no such request waits any more (timed out, ended, or replaced).
    QCoro::Task<PairingAnswerResult> answerPendingPairing(bool approve,
                                                          std::optional<FavoriteDevice> pageCandidate);
    QCoro::Task<PairingAnswerResult> answerPendingPairing(bool approve) {
        return answerPendingPairing(approve, std::nullopt);
    }

private:
    QCoro::Task<RegisterDto> serverDescription(ServerRunValues values, int allowedPowerActions);
    int allowedActionsForFingerprint(const std::optional<QString>& fingerprint) const;
    FavoriteDevice candidateFavorite(const PairDto& dto, const HttpRequest& request,
                                     const ServerRunValues& values,
                                     const std::optional<FavoriteDevice>& existing) const;
    QString receivedLine(const QString& route, const RegisterDto& info, const QString& ip) const;

    ServerStateAccess& m_access;
    PairingPorts m_env;
    std::chrono::milliseconds m_decisionTimeout;
    RateLimiter m_infoLimiter;
    RateLimiter m_pairLimiter;
    PairingBackoff m_backoff;
    // Expires with the controller; a pairing request still waiting then ends without
    // touching it.
    LifetimeToken m_lifetime;
};

} // namespace tavrimex
