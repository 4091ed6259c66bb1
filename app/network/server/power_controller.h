#pragma once

#include "network/http/http_request.h"
#include "network/http/http_response.h"
#include "network/server/monotonic_clock.h"
#include "network/server/power_throttle.h"
#include "network/server/server_environment.h"

#include <QCoroTask>

#include <memory>

namespace tavrimex {

class Router;

inline constexpr std::int64_t kMinKeepAwakeSeconds = 60;
inline constexpr std::int64_t kMaxKeepAwakeSeconds = 86400;

// The receiving end of remote power control: POST power/<action> and the display and
// keep-awake queries. Trusts a request only when its pairing identifier names a paired
// device and the TLS client certificate is that device's; throttles each device to one
// accepted request per second. Built once by the server notifier.
class PowerController {
public:
    PowerController(PowerPorts ports, const MonotonicClock& clock);

    void registerRoutes(Router& router);

    QCoro::Task<HttpResponse> handleDisplayRequest(HttpRequest request);
    QCoro::Task<HttpResponse> handleKeepAwakeRequest(HttpRequest request);
    QCoro::Task<HttpResponse> handlePowerRequest(HttpRequest request, QString segment);

private:
    struct Sender;

    std::optional<FavoriteDevice> pairedSender(const std::optional<QString>& pairId,
                                               const HttpRequest& request) const;
    QCoro::Task<HttpResponse> performPowerRequest(PowerAction action, QString ip,
                                                  std::optional<std::int64_t> seconds, FavoriteDevice sender,
                                                  bool notify);
    QCoro::Task<> record(PowerAction action, IncomingPowerResult result, QString ip,
                         const FavoriteDevice* sender, std::optional<std::int64_t> seconds,
                         std::optional<int> statusCode, std::optional<QString> reason);
    void logUnpairedRejection(const QString& what, const QString& ip);
    void notifyReceived(const FavoriteDevice& sender, PowerAction action);
    void notifyFailed(const FavoriteDevice& sender, PowerAction action, const UiText& detail);
    HttpResponse actionFailed(PowerAction action) const;
    // The exit announcement before a going-away action; the action goes ahead either way.
    QCoro::Task<> announceExit();

    PowerPorts m_env;
    PowerThrottle m_throttle;
    // Expires with the controller; a deferred going-away action then does not start.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

} // namespace tavrimex
