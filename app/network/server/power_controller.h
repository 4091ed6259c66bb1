#pragma once

#include "core/async/lifetime_token.h"
#include "core/async/steady_clock.h"
#include "network/http/http_request.h"
#include "network/http/http_response.h"
#include "network/server/power_throttle.h"
#include "network/server/refusal_recorder.h"
#include "network/server/server_environment.h"

#include <QCoroTask>

#include <memory>

namespace tavrimex {

class Router;

// Sends this installation's exit announcement before a going-away action, awaited. The action
// goes ahead either way, so a failure is only logged: peers then notice the absence by their
// heartbeat. Nothing is sent without an announcer.
QCoro::Task<> announceExitBeforeGoingAway(ExitAnnouncer* announcer);

// The receiving end of remote power control: POST power/<action> and the display and
// keep-awake queries. Trusts a request only when its pairing identifier names a paired
// device and the TLS client certificate is that device's; throttles each device to one
// accepted request per second. Built once by the server notifier.
class PowerController {
public:
    // The refusals' history entries are written at most once per refusalWriteGap.
    PowerController(PowerPorts ports, const MonotonicClock& clock,
                    std::chrono::milliseconds refusalWriteGap = kRefusalWriteGap);

    void registerRoutes(Router& router);

    QCoro::Task<HttpResponse> handleDisplayRequest(HttpRequest request);
    QCoro::Task<HttpResponse> handleKeepAwakeRequest(HttpRequest request);
    QCoro::Task<HttpResponse> handlePowerRequest(HttpRequest request, QString segment);

private:
    // Every outcome of a power request but success, each with its answer, history entry,
    // network log line, warning and notice (the table in power_controller.cpp).
    enum class Outcome {
        malformed,
        actionMismatch,
        rateLimit,
        noPermission,
        invalidDuration,
        keepAwakeStopFailed,
        invalidState,
        unsupported,
        failed,
    };
    // What an outcome gives, looked up by its value (the table in power_controller.cpp).
    struct OutcomeRow;
    static const OutcomeRow& outcomeRow(Outcome outcome);
    std::optional<FavoriteDevice> pairedSender(const std::optional<QString>& pairId,
                                               const HttpRequest& request) const;
    QCoro::Task<HttpResponse> performPowerRequest(PowerAction action, QString ip,
                                                  std::optional<std::int64_t> seconds, FavoriteDevice sender,
                                                  bool notify);
    // The host's part of a performed request; true when there was no keep-awake to stop.
    QCoro::Task<bool> carryOut(PowerAction action, std::optional<std::int64_t> seconds,
                               FavoriteDevice sender);
    // Logs, notifies and records the outcome, then gives its answer. A history the store
    // cannot write is logged and never changes the answer.
    QCoro::Task<HttpResponse> answerOutcome(Outcome outcome, PowerAction action, QString ip,
                                            std::optional<FavoriteDevice> sender,
                                            std::optional<std::int64_t> seconds, QString error);
    QCoro::Task<HttpResponse> answerOutcome(Outcome outcome, PowerAction action, QString ip,
                                            std::optional<FavoriteDevice> sender,
                                            std::optional<std::int64_t> seconds) {
        return answerOutcome(outcome, action, std::move(ip), std::move(sender), seconds, QString());
    }
    QCoro::Task<> recordPerformed(PowerAction action, QString ip, FavoriteDevice sender,
                                  std::optional<std::int64_t> seconds);
    void logUnpairedRejection(const QString& what, const QString& ip);
    void notifyReceived(const FavoriteDevice& sender, PowerAction action);

    PowerPorts m_env;
    PowerThrottle m_throttle;
    RefusalRecorder m_refusals;
    // Expires with the controller; a deferred going-away action then does not start.
    LifetimeToken m_lifetime;
};

} // namespace tavrimex
