#include "network/server/power_controller.h"

#include "core/logging.h"
#include "network/protocol/api_route.h"
#include "network/protocol/power_action_dto.h"
#include "network/server/body_reading.h"
#include "network/server/json_response.h"
#include "network/server/power_notices.h"
#include "network/server/router.h"

namespace tavrimex {

namespace {

const QString kUnpaired = QStringLiteral("Unpaired devices");

bool mayQueryDisplay(const FavoriteDevice& favorite) {
    return isActionAllowed(favorite.allowedPowerActions, PowerAction::displayOn) ||
           isActionAllowed(favorite.allowedPowerActions, PowerAction::displayOff);
}

bool mayQueryKeepAwake(const FavoriteDevice& favorite) {
    return isActionAllowed(favorite.allowedPowerActions, PowerAction::keepAwake) ||
           isActionAllowed(favorite.allowedPowerActions, PowerAction::keepAwakeStop);
}

} // namespace

PowerController::PowerController(PowerPorts ports, const MonotonicClock& clock)
    : m_env(ports), m_throttle(clock) {}

void PowerController::registerRoutes(Router& router) {
    router.add("GET", apiRoutePath(ApiRoute::display),
               [this](HttpRequest r) { return handleDisplayRequest(std::move(r)); });
    router.add("GET", apiRoutePath(ApiRoute::keepAwake),
               [this](HttpRequest r) { return handleKeepAwakeRequest(std::move(r)); });
    router.addWithSegment("POST", apiRoutePath(ApiRoute::power), [this](HttpRequest r, QString segment) {
        return handlePowerRequest(std::move(r), std::move(segment));
    });
}

std::optional<FavoriteDevice> PowerController::pairedSender(const std::optional<QString>& pairId,
                                                            const HttpRequest& request) const {
    if (!pairId) {
        return std::nullopt;
    }
    auto favorite = m_env.peers->favoriteById(*pairId);
    if (!favorite || !favorite->pairId) {
        return std::nullopt;
    }
    // The pairing identifier travels in every request; only the paired device's own
    // certificate proves the request comes from it.
    if (!certificateMatches(request, favorite->fingerprint)) {
        return std::nullopt;
    }
    return favorite;
}

QCoro::Task<HttpResponse> PowerController::handleDisplayRequest(HttpRequest request) {
    const auto sender = pairedSender(request.queryValue(QStringLiteral("pairId")), request);
    if (!sender) {
        co_return errorResponse(401, kUnpaired);
    }
    if (!mayQueryDisplay(*sender)) {
        co_return errorResponse(403, QStringLiteral("No permission for display"));
    }
    // A failing host call escapes: the server layer answers 500.
    const std::optional<bool> displayOn = co_await m_env.host->queryDisplayOn();
    co_return jsonResponse(200, Json{{"displayOn", displayOn ? Json(*displayOn) : Json(nullptr)}});
}

QCoro::Task<HttpResponse> PowerController::handleKeepAwakeRequest(HttpRequest request) {
    const auto sender = pairedSender(request.queryValue(QStringLiteral("pairId")), request);
    if (!sender) {
        co_return errorResponse(401, kUnpaired);
    }
    if (!mayQueryKeepAwake(*sender)) {
        co_return errorResponse(403, QStringLiteral("No permission for keep-awake"));
    }
    const KeepAwakeStatus status = m_env.keepAwake->status();
    co_return jsonResponse(200, Json{{"active", status.endsAtMs.has_value()},
                                     {"endsAt", status.endsAtMs ? Json(*status.endsAtMs) : Json(nullptr)}});
}

QCoro::Task<> PowerController::record(PowerAction action, IncomingPowerResult result, QString ip,
                                      const FavoriteDevice* sender, std::optional<std::int64_t> seconds,
                                      std::optional<int> statusCode, std::optional<QString> reason) {
    IncomingPowerRecord entry;
    entry.action = action;
    entry.result = result;
    entry.ip = std::move(ip);
    if (sender) {
        entry.alias = sender->displayName();
        entry.fingerprint = sender->fingerprint;
        entry.deviceType = sender->deviceType;
    }
    entry.seconds = seconds;
    entry.statusCode = statusCode;
    entry.reason = std::move(reason);
    co_await m_env.history->recordIncoming(std::move(entry));
}

void PowerController::logUnpairedRejection(const QString& what, const QString& ip) {
    m_env.networkLog->appendNetworkLog(QStringLiteral("[TCP] Rejected %1 from %2: unpaired").arg(what, ip));
}

void PowerController::notifyReceived(const FavoriteDevice& sender, PowerAction action) {
    m_env.notices->postInfo(commandReceivedNotice(action, sender.displayName()));
}

void PowerController::notifyFailed(const FavoriteDevice& sender, PowerAction action, const UiText& detail) {
    m_env.notices->postError(commandFailedNotice(action, sender.displayName(), detail));
}

HttpResponse PowerController::actionFailed(PowerAction action) const {
    return errorResponse(500, m_env.notices->actionLabel(action) + QStringLiteral(" failed"));
}

QCoro::Task<> PowerController::announceExit() {
    if (!m_env.exitAnnouncer) {
        qCInfo(lcMulticast).noquote() << QStringLiteral("No exit announcer attached; peers are not told");
        co_return;
    }
    // Peers that miss it notice the absence by their heartbeat.
    try {
        co_await m_env.exitAnnouncer->sendExitAnnouncement();
    } catch (const std::exception& e) {
        qCWarning(lcMulticast).noquote()
            << withError(QStringLiteral("Failed to send the exit announcement"), QString::fromUtf8(e.what()));
    }
}

QCoro::Task<HttpResponse> PowerController::handlePowerRequest(HttpRequest request, QString segment) {
    const auto pathAction = powerActionFromWireName(segment);
    if (!pathAction || *pathAction == PowerAction::wake) {
        co_return errorResponse(404, QStringLiteral("Unknown power action"));
    }
    const PowerAction action = *pathAction;
    const QString wire = powerActionWireName(action);
    const QString ip = request.remoteAddressText();
    const auto body = readBodyLimited(request);
    if (!body) {
        co_return errorResponse(413, QStringLiteral("Request body too large"));
    }
    PowerActionDto dto;
    bool malformed = false;
    try {
        dto = powerActionDtoFromJson(json::parse(*body));
    } catch (const MappingError&) {
        malformed = true;
    }
    if (malformed) {
        co_await record(action, IncomingPowerResult::ignored, ip, nullptr, std::nullopt, 400,
                        QStringLiteral("malformed"));
        co_return errorResponse(400, QStringLiteral("Request body malformed"));
    }
    if (dto.action != action) {
        co_await record(action, IncomingPowerResult::ignored, ip, nullptr, std::nullopt, 400,
                        QStringLiteral("action-mismatch"));
        co_return errorResponse(400, QStringLiteral("Power action mismatch"));
    }
    const auto found = pairedSender(dto.pairId, request);
    if (!found) {
        logUnpairedRejection(QStringLiteral("/POWER:") + wire, ip);
        co_return errorResponse(401, kUnpaired);
    }
    const FavoriteDevice sender = *found;
    const QString name = logSafe(sender.displayName());
    // The throttle, permission and duration checks and the acceptance run without a
    // pause, so of two requests of one device that arrive together only one is accepted.
    if (!m_throttle.mayAccept(sender.id)) {
        m_env.networkLog->appendNetworkLog(
            QStringLiteral("[TCP] Rejected /POWER:%1 from %2: rate limit").arg(wire, name));
        notifyFailed(sender, action, reasonNotice(QStringLiteral("rate-limit")));
        co_await record(action, IncomingPowerResult::ignored, ip, &sender, std::nullopt, 429,
                        QStringLiteral("rate-limit"));
        co_return errorResponse(429, QStringLiteral("Too many power requests"));
    }
    if (!isActionAllowed(sender.allowedPowerActions, action)) {
        m_env.networkLog->appendNetworkLog(
            QStringLiteral("[TCP] Rejected /POWER:%1 from %2: no permission").arg(wire, name));
        notifyFailed(sender, action, reasonNotice(QStringLiteral("no-permission")));
        co_await record(action, IncomingPowerResult::ignored, ip, &sender, std::nullopt, 403,
                        QStringLiteral("no-permission"));
        co_return errorResponse(403, QStringLiteral("No permission for ") + wire);
    }
    if (action == PowerAction::keepAwake &&
        (!dto.seconds || *dto.seconds < kMinKeepAwakeSeconds || *dto.seconds > kMaxKeepAwakeSeconds)) {
        notifyFailed(sender, action, reasonNotice(QStringLiteral("invalid-duration")));
        co_await record(action, IncomingPowerResult::ignored, ip, &sender, dto.seconds, 400,
                        QStringLiteral("invalid-duration"));
        co_return errorResponse(400, QStringLiteral("Invalid keep-awake duration"));
    }
    m_throttle.accept(sender.id);
    m_env.networkLog->appendNetworkLog(
        QStringLiteral("[TCP] Allowed /POWER:%1 from %2, %3").arg(wire, name, ip));
    // Only keep-awake reads the duration.
    const std::optional<std::int64_t> seconds = action == PowerAction::keepAwake ? dto.seconds : std::nullopt;

    if (!isGoingAway(action)) {
        co_return co_await performPowerRequest(action, ip, seconds, sender, true);
    }
    // A keep-awake still running would hold the computer up; one that cannot be ended
    // fails the request before anything is announced.
    const auto alive = m_lifetime.watch();
    std::exception_ptr stopFailure;
    try {
        co_await m_env.keepAwake->stopBeforePowerAction(action);
    } catch (...) {
        stopFailure = std::current_exception();
    }
    if (!alive) {
        co_return jsonResponse(503);
    }
    if (stopFailure) {
        const QString text = exceptionText(stopFailure);
        qCWarning(lcPowerController).noquote()
            << withError(QStringLiteral("Failed to stop keep awake before ") + wire, text);
        co_await record(action, IncomingPowerResult::failed, ip, &sender, seconds, std::nullopt,
                        QStringLiteral("server-error"));
        m_env.networkLog->appendNetworkLog(
            QStringLiteral("[POWER] Failed to stop keep awake before %1 from %2: %3")
                .arg(wire, name, logSafe(text)));
        notifyFailed(sender, action, UiText::plain(text));
        co_return actionFailed(action);
    }
    notifyReceived(sender, action);
    HttpResponse response = jsonResponse(200, Json{{"accepted", true}});
    // The peer must have its answer before this computer goes away, so the exit
    // announcement and the host call start only once the answer is flushed.
    response.afterSent = [this, alive = m_lifetime.watch(), action, ip, sender] {
        if (alive) {
            performPowerRequest(action, ip, std::nullopt, sender, false);
        }
    };
    co_return response;
}

QCoro::Task<HttpResponse> PowerController::performPowerRequest(PowerAction action, QString ip,
                                                               std::optional<std::int64_t> seconds,
                                                               FavoriteDevice sender, bool notify) {
    const QString wire = powerActionWireName(action);
    const QString name = logSafe(sender.displayName());
    // The server may stop (and this controller go) while the host or the history works; from
    // then on nobody can be answered, notified or logged to through it.
    const auto alive = m_lifetime.watch();
    const auto gone = [&alive] { return !alive; };
    std::exception_ptr failure;
    bool unsupported = false;
    try {
        switch (action) {
        case PowerAction::keepAwake:
            co_await m_env.keepAwake->start(seconds.value_or(0), sender.displayName());
            break;
        case PowerAction::keepAwakeStop:
            if (!co_await m_env.keepAwake->stop()) {
                if (gone()) {
                    co_return jsonResponse(503);
                }
                co_await record(action, IncomingPowerResult::ignored, ip, &sender, seconds, 409,
                                QStringLiteral("invalid-state"));
                if (gone()) {
                    co_return jsonResponse(503);
                }
                m_env.networkLog->appendNetworkLog(
                    QStringLiteral("[POWER] Ignored keep-awake-stop from %1: invalid state").arg(name));
                notifyFailed(sender, action, reasonNotice(QStringLiteral("invalid-state")));
                co_return jsonResponse(409, std::nullopt, QStringLiteral("Invalid keep-awake state"),
                                       QStringLiteral("invalid-state"));
            }
            break;
        case PowerAction::sleep:
        case PowerAction::restart:
        case PowerAction::shutdown:
        case PowerAction::logout:
            co_await announceExit();
            if (gone()) {
                co_return jsonResponse(503);
            }
            co_await m_env.host->executeLocalPowerAction(action);
            break;
        default:
            co_await m_env.host->executeLocalPowerAction(action);
            break;
        }
    } catch (const PowerActionUnsupported&) {
        unsupported = true;
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (gone()) {
        co_return jsonResponse(503);
    }
    if (!failure) {
        co_await record(action, IncomingPowerResult::performed, ip, &sender, seconds, std::nullopt,
                        std::nullopt);
        if (gone()) {
            co_return jsonResponse(503);
        }
        m_env.networkLog->appendNetworkLog(QStringLiteral("[POWER] Dispatched %1 from %2").arg(wire, name));
        if (notify) {
            notifyReceived(sender, action);
        }
        co_return jsonResponse(200, Json{{"performed", true}});
    }
    const QString text = exceptionText(failure);
    if (unsupported) {
        qCWarning(lcPowerController).noquote()
            << withError(QStringLiteral("Power action unsupported: ") + wire, text);
        co_await record(action, IncomingPowerResult::failed, ip, &sender, seconds, 501,
                        QStringLiteral("unsupported"));
        if (gone()) {
            co_return jsonResponse(503);
        }
        m_env.networkLog->appendNetworkLog(
            QStringLiteral("[POWER] Unsupported %1 from %2: %3").arg(wire, name, logSafe(text)));
        notifyFailed(sender, action, reasonNotice(QStringLiteral("unsupported")));
        co_return errorResponse(501, m_env.notices->actionLabel(action) +
                                         QStringLiteral(" is not supported on this platform"));
    }
    qCWarning(lcPowerController).noquote() << withError(QStringLiteral("Power action failed: ") + wire, text);
    co_await record(action, IncomingPowerResult::failed, ip, &sender, seconds, std::nullopt,
                    QStringLiteral("server-error"));
    if (gone()) {
        co_return jsonResponse(503);
    }
    m_env.networkLog->appendNetworkLog(
        QStringLiteral("[POWER] Failed %1 from %2: %3").arg(wire, name, logSafe(text)));
    notifyFailed(sender, action, UiText::plain(text));
    co_return actionFailed(action);
}

} // namespace tavrimex
