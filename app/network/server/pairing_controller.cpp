#include "network/server/pairing_controller.h"

#include "core/async/settle.h"
#include "core/identity/pem.h"
#include "core/logging.h"
#include "core/records/device_info.h"
#include "network/protocol/api_route.h"
#include "network/protocol/pair_id.h"
#include "network/server/body_reading.h"
#include "network/server/json_response.h"
#include "network/server/router.h"
#include "platform/this_platform.h"

namespace tavrimex {

namespace {

const QString kNotAvailable = QStringLiteral("Not available");
const QString kTooMany = QStringLiteral("Too many requests");
const QString kTooLarge = QStringLiteral("Request body too large");
const QString kMalformed = QStringLiteral("Request body malformed");
const QString kSelfDiscovered = QStringLiteral("Self-discovered");
const QString kNotAllowed = QStringLiteral("Not allowed");
const QString kBlocked = QStringLiteral("Blocked by another session");
const QString kCertificateMismatch = QStringLiteral("Certificate mismatch");

} // namespace

PairingController::PairingController(ServerStateAccess& access, PairingPorts ports,
                                     const MonotonicClock& clock, std::chrono::milliseconds decisionTimeout)
    : m_access(access), m_env(ports), m_decisionTimeout(decisionTimeout),
      m_infoLimiter(kInfoRequestsPerMinute, clock), m_pairLimiter(kPairRequestsPerMinute, clock),
      m_backoff(clock) {}

void PairingController::registerRoutes(Router& router, const ServerRunValues& values) {
    router.add("GET", apiRoutePath(ApiRoute::info),
               [this, values](HttpRequest r) { return handleInfo(std::move(r), values); });
    router.add("POST", apiRoutePath(ApiRoute::hello),
               [this, values](HttpRequest r) { return handleHello(std::move(r), values); });
    router.add("POST", apiRoutePath(ApiRoute::pair),
               [this, values](HttpRequest r) { return handlePair(std::move(r), values); });
    router.add("POST", apiRoutePath(ApiRoute::show), [this](HttpRequest r) -> QCoro::Task<HttpResponse> {
        // Not a coroutine itself: the lambda only builds a ready task.
        return [](HttpResponse response) -> QCoro::Task<HttpResponse> { co_return response; }(handleShow(r));
    });
}

int PairingController::allowedActionsForFingerprint(const std::optional<QString>& fingerprint) const {
    if (!fingerprint) {
        return kDefaultAllowedActions;
    }
    const auto favorite = m_env.peers->favoriteByFingerprint(*fingerprint);
    return favorite ? favorite->allowedPowerActions : kDefaultAllowedActions;
}

QCoro::Task<RegisterDto> PairingController::serverDescription(ServerRunValues values,
                                                              int allowedPowerActions) {
    RegisterDto dto;
    dto.alias = values.alias;
    dto.deviceModel = m_env.installation->deviceModel();
    dto.deviceType = readPlatformDeviceInfo().deviceType;
    dto.fingerprint = values.fingerprint;
    dto.port = values.port;
    dto.version = kProtocolVersion;
    dto.allowWakeOnLan = m_env.settings->serverSettings().allowWakeOnLan;
    if (dto.allowWakeOnLan) {
        const QStringList macs = co_await m_env.installation->macAddresses();
        if (!macs.isEmpty()) {
            dto.macAddresses = macs;
        }
    }
    dto.allowedPowerActions = allowedPowerActions;
    co_return dto;
}

QString PairingController::receivedLine(const QString& route, const RegisterDto& info,
                                        const QString& ip) const {
    const QStringList macs = info.macAddresses.value_or(QStringList());
    return QStringLiteral("[TCP] Received /%1 from %2, %3: Wake-on-LAN %4, MAC %5")
        .arg(route, logSafe(info.alias), ip,
             info.allowWakeOnLan ? QStringLiteral("enabled") : QStringLiteral("disabled"),
             macs.isEmpty() ? QStringLiteral("none") : logSafe(macs.join(QStringLiteral(", "))));
}

QCoro::Task<HttpResponse> PairingController::handleInfo(HttpRequest request, ServerRunValues values) {
    const QString ip = request.remoteAddressText();
    if (!m_infoLimiter.takeToken(ip)) {
        co_return errorResponse(429, kTooMany);
    }
    std::optional<QString> deviceId = request.queryValue(QStringLiteral("deviceId"));
    if (deviceId) {
        deviceId = normalizeFingerprint(*deviceId);
    }
    if (deviceId && *deviceId == values.fingerprint) {
        co_return errorResponse(412, kSelfDiscovered);
    }
    if (!m_env.peers->isDiscoverable()) {
        co_return errorResponse(404, kNotAvailable);
    }
    const auto alive = m_lifetime.watch();
    const RegisterDto description =
        co_await serverDescription(values, allowedActionsForFingerprint(deviceId));
    if (!alive) {
        co_return errorResponse(404, kNotAvailable);
    }
    if (request.query.hasQueryItem(QStringLiteral("announce"))) {
        std::optional<int> announcedPort = values.port;
        if (const auto portText = request.queryValue(QStringLiteral("port"))) {
            bool ok = false;
            const int parsed = portText->toInt(&ok);
            announcedPort = ok ? std::optional<int>(parsed) : std::nullopt;
        }
        m_env.networkLog->appendNetworkLog(
            QStringLiteral("[TCP] Received /INFO from %1:%2")
                .arg(ip, announcedPort ? QString::number(*announcedPort) : QStringLiteral("invalid")));
        if (announcedPort && *announcedPort >= 1 && *announcedPort <= 65535) {
            m_env.peers->contactAnnouncingPeer(ip, *announcedPort, deviceId);
        }
    }
    co_return jsonResponse(200, toJson(description));
}

QCoro::Task<HttpResponse> PairingController::handleHello(HttpRequest request, ServerRunValues values) {
    if (!m_env.peers->isDiscoverable()) {
        co_return errorResponse(404, kNotAvailable);
    }
    const auto body = readBodyLimited(request);
    if (!body) {
        co_return errorResponse(413, kTooLarge);
    }
    RegisterDto info;
    try {
        info = registerDtoFromJson(json::parse(*body));
    } catch (const MappingError&) {
        co_return errorResponse(400, kMalformed);
    }
    if (info.fingerprint == values.fingerprint) {
        co_return errorResponse(412, kSelfDiscovered);
    }
    if (!isAcceptedProtocolVersion(info.version)) {
        co_return errorResponse(405, kNotAllowed);
    }
    if (!info.port || *info.port < 1 || *info.port > 65535) {
        co_return errorResponse(400, QStringLiteral("Sender port is invalid"));
    }
    // The description names a fingerprint; only the holder of that certificate may
    // speak for it, or anyone could rewrite a paired device's address and permissions.
    if (!certificateMatches(request, info.fingerprint)) {
        co_return errorResponse(403, kCertificateMismatch);
    }
    const QString ip = request.remoteAddressText();
    const Device device = deviceFromRegisterDto(info, ip, *info.port);
    m_env.networkLog->appendNetworkLog(receivedLine(QStringLiteral("HELLO"), info, ip));
    const auto alive = m_lifetime.watch();
    co_await m_env.peers->acceptHello(device, info);
    if (!alive) {
        co_return errorResponse(404, kNotAvailable);
    }
    const RegisterDto description =
        co_await serverDescription(values, allowedActionsForFingerprint(info.fingerprint));
    co_return jsonResponse(200, toJson(description));
}

FavoriteDevice PairingController::candidateFavorite(const PairDto& dto, const HttpRequest& request,
                                                    const ServerRunValues& values,
                                                    const std::optional<FavoriteDevice>& existing) const {
    FavoriteDevice candidate;
    // 128 random bits, not a time-based identifier that tells when and where it was made.
    candidate.id = newPairId();
    candidate.fingerprint = dto.info.fingerprint;
    candidate.ip = request.remoteAddressText();
    candidate.port = dto.info.port.value_or(values.port);
    candidate.alias = dto.info.alias;
    candidate.editedAlias = existing ? existing->editedAlias : std::nullopt;
    candidate.deviceType = dto.info.deviceType.value_or(DeviceType::unknown);
    candidate.deviceModel = dto.info.deviceModel;
    if (dto.info.allowWakeOnLan) {
        candidate.macAddresses = dto.info.macAddresses ? dto.info.macAddresses
                                                       : (existing ? existing->macAddresses : std::nullopt);
    }
    candidate.pairId = dto.pairId;
    candidate.allowedPowerActions = existing ? existing->allowedPowerActions : kDefaultAllowedActions;
    candidate.remoteAllowedPowerActions = dto.info.allowedPowerActions;
    candidate.hideDevice = existing ? existing->hideDevice : false;
    return candidate;
}

QCoro::Task<HttpResponse> PairingController::handlePair(HttpRequest request, ServerRunValues values) {
    const QString ip = request.remoteAddressText();
    if (!m_pairLimiter.takeToken(ip) || m_backoff.addressWaits(ip)) {
        co_return errorResponse(429, kTooMany);
    }
    if (!m_env.peers->isDiscoverable()) {
        co_return errorResponse(404, kNotAvailable);
    }
    const auto body = readBodyLimited(request);
    if (!body) {
        co_return errorResponse(413, kTooLarge);
    }
    PairDto dto;
    try {
        dto = pairDtoFromJson(json::parse(*body));
    } catch (const MappingError&) {
        co_return errorResponse(400, kMalformed);
    }
    // The port is stored with the favourite; one that no client could reach would break every
    // later command to this peer.
    if (dto.info.port && (*dto.info.port < 1 || *dto.info.port > 65535)) {
        co_return errorResponse(400, QStringLiteral("Sender port is invalid"));
    }
    if (m_backoff.fingerprintWaits(dto.info.fingerprint)) {
        co_return errorResponse(429, kTooMany);
    }
    // From here to publishing the pending request nothing waits, so no second request
    // can become pending in between.
    const auto& state = m_access.serverState();
    if (state && state->pairResponseHandler) {
        co_return errorResponse(state->pairFingerprint == dto.info.fingerprint ? 429 : 409, kBlocked);
    }
    if (!isAcceptedProtocolVersion(dto.info.version)) {
        co_return errorResponse(405, kNotAllowed);
    }
    if (!certificateMatches(request, dto.info.fingerprint)) {
        co_return errorResponse(403, kCertificateMismatch);
    }
    const auto existing = m_env.peers->favoriteByFingerprint(dto.info.fingerprint);
    if (m_env.settings->serverSettings().blockUnpaired && !(existing && existing->pairId)) {
        co_return errorResponse(404, kNotAvailable);
    }
    if (m_backoff.promptGapRunning()) {
        co_return errorResponse(429, kTooMany);
    }
    m_env.networkLog->appendNetworkLog(receivedLine(QStringLiteral("PAIR"), dto.info, ip));
    PairingDecision decision;
    const QString fingerprint = dto.info.fingerprint;
    const FavoriteDevice candidate = candidateFavorite(dto, request, values, existing);
    // The waiting request is state: the pairing request page follows it and answers
    // through the decision.
    m_access.updateServerState([&](const ServerState& s) {
        ServerState next = s;
        next.pairFingerprint = fingerprint;
        next.pairCandidate = candidate;
        next.pairResponseHandler = decision;
        return next;
    });

    // A requester that hangs up takes its request with it: the page then reads it as expired,
    // and the next requester need not wait for the user to answer one that no one awaits.
    const auto hangUp = request.client.whenGone([decision]() mutable { decision.withdraw(); });

    const auto alive = m_lifetime.watch();
    if (m_env.ui) {
        m_env.ui->bringWindowForward();
    }
    const Settled<bool> answered = co_await settle(decision.wait(m_decisionTimeout));
    decision.close();
    if (!alive) {
        co_return errorResponse(403, QStringLiteral("Pairing request declined"));
    }
    m_backoff.recordPromptEnded();
    // Clear only our own request: after a restart another request may be pending in the
    // new state, and clearing it would leave that one unanswerable.
    m_access.updateServerState([&](const ServerState& s) {
        if (!(s.pairResponseHandler && *s.pairResponseHandler == decision)) {
            return s;
        }
        ServerState next = s;
        next.pairFingerprint.reset();
        next.pairCandidate.reset();
        next.pairResponseHandler.reset();
        return next;
    });
    answered.rethrow();
    const bool approved = answered.value();
    const QString alias = logSafe(dto.info.alias);
    if (!approved) {
        // A connection this server dropped (a stop, a restart) is no reason to make the peer wait.
        if (!decision.isWithdrawn() || request.client.hungUp()) {
            m_backoff.recordRefusal(ip, fingerprint);
        }
        QString line = QStringLiteral("[TCP] Declined pairing with %1, %2");
        if (decision.isWithdrawn()) {
            line = request.client.hungUp()
                       ? QStringLiteral("[TCP] Pairing request from %1, %2 ended: the requester hung up")
                       : QStringLiteral("[TCP] Pairing request from %1, %2 ended: the connection was closed");
        }
        m_env.networkLog->appendNetworkLog(line.arg(alias, ip));
        co_return errorResponse(403, QStringLiteral("Pairing request declined"));
    }
    m_env.networkLog->appendNetworkLog(QStringLiteral("[TCP] Approved pairing with %1, %2").arg(alias, ip));
    const FavoriteDevice stored = m_env.peers->favoriteByFingerprint(fingerprint).value_or(candidate);
    PairDto answer;
    answer.info = co_await serverDescription(values, stored.allowedPowerActions);
    answer.pairId = stored.id;
    co_return jsonResponse(200, toJson(answer));
}

HttpResponse PairingController::handleShow(const HttpRequest& request) {
    // Only this computer's own second instance may raise the window.
    const auto token = request.queryValue(QStringLiteral("token"));
    if (!request.isLoopback() || !token || *token != m_env.settings->serverSettings().showToken) {
        return jsonResponse(403);
    }
    if (m_env.ui) {
        m_env.ui->showAppWindow();
    }
    return jsonResponse(200);
}

QCoro::Task<PairingAnswerResult>
PairingController::answerPendingPairing(bool approve, std::optional<FavoriteDevice> pageCandidate) {
    const auto& state = m_access.serverState();
    if (!state || !state->pairResponseHandler || state->pairResponseHandler->isClosed()) {
        co_return PairingAnswerResult::notWaiting;
    }
    // The decision of the request that waits now; copies share its sink.
    PairingDecision decision = *state->pairResponseHandler;
    const std::optional<QString> waiting = state->pairFingerprint;
    std::optional<FavoriteDevice> candidate = state->pairCandidate;
    // Every request gets a fresh id, so a page left over from an earlier request never
    // answers the one that waits now, even from the same peer.
    if (pageCandidate && (!candidate || candidate->id != pageCandidate->id ||
                          candidate->fingerprint != pageCandidate->fingerprint)) {
        co_return PairingAnswerResult::notWaiting;
    }
    if (!approve) {
        decision.answer(false);
        co_return PairingAnswerResult::answered;
    }
    // Only the candidate of the request that waits now; an older one never gets stored.
    if (!candidate || candidate->fingerprint != waiting.value_or(QString())) {
        qCWarning(lcServer).noquote()
            << QStringLiteral("No pairing candidate for the waiting request; declined");
        decision.answer(false);
        co_return PairingAnswerResult::answered;
    }
    if (pageCandidate) {
        // What the user may change on the page; identity, address and pairing id stay the
        // server's, whatever the page sends.
        candidate->editedAlias = pageCandidate->editedAlias;
        candidate->allowedPowerActions = pageCandidate->allowedPowerActions;
        candidate->hideDevice = pageCandidate->hideDevice;
    }
    PeerDirectory* peers = m_env.peers;
    const std::optional<FavoriteDevice> previous = peers->favoriteByFingerprint(candidate->fingerprint);
    // A failed store throws from here with the request still waiting: the page stays open
    // and the user can try again or decline.
    co_await peers->storeFavorite(*candidate);
    if (decision.isClosed()) {
        // The request ran out of time (or the server stopped) during the write and the
        // peer was declined: undo the store so both sides agree there is no pairing.
        qCWarning(lcServer).noquote()
            << QStringLiteral("Pairing request ended before its approval was stored");
        if (previous) {
            co_await peers->storeFavorite(*previous);
        } else {
            co_await peers->removeFavorite(candidate->fingerprint);
        }
        co_return PairingAnswerResult::notWaiting;
    }
    decision.answer(true);
    co_return PairingAnswerResult::answered;
}

} // namespace tavrimex
