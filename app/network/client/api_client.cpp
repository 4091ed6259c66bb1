/*
 * Sends this device's requests to its peers: info probes, hellos, pairing, power actions and
 * status queries. A known fingerprint is pinned for the address before the request goes out, and
 * it is also passed along with the request. Answers to probes and hellos become a Device only
 * after deviceFromDescription has compared the fingerprints. Failed probes, hellos and status
 * requests yield empty results, while failures of pairing and power requests reach the caller as
 * exceptions. Discovery, status and command requests each use their own client from the context.
 */
#include "network/client/api_client.h"

#include "core/favorites/favorites_notifier.h"
#include "core/logging.h"
#include "core/network_log/network_log_notifier.h"
#include "core/settings/settings_notifier.h"
#include "network/client/peer_url.h"
#include "network/client/request_errors.h"
#include "network/protocol/api_route.h"
#include "platform/local_mac_addresses.h"

#include <stdexcept>

namespace tavrimex {

namespace {

// Fingerprints are compared through this, so "AB12" and "ab12" count as the same.
QString lower(const QString& text) {
    return text.toLower();
}

// A missing port passes, because the field is optional. Of the given ones, 1 and 65535 are
// accepted, while 0 and 65536 throw.
void requireReachablePort(const RegisterDto& dto) {
    if (dto.port && (*dto.port < 1 || *dto.port > 65535)) {
        throw MappingError("RegisterDto: port outside 1..65535");
    }
}

// Requests to a known device go only to its certificate: pins its fingerprint on the
// client's registry and returns the URL of path at its address.
QUrl pinnedDeviceUrl(PeerRequestClient& client, const Device& device, const QString& path,
                     const QueryParameters& query = {}) {
    client.registry()->pinTlsFingerprint(device.fingerprint, device.ip, device.port);
    return peerUrl(path, device.ip, device.port, query);
}

// GET of a status route for the pair. A failed request is no answer; `answered` says
// whether the peer sent any HTTP answer at all.
QCoro::Task<PeerQueryResult<PeerAnswer>> getPairStatus(PeerRequestClient& client, Device device,
                                                       ApiRoute route, QString pairId) {
    const QUrl url = pinnedDeviceUrl(client, device, apiRoutePath(route),
                                     QueryParameters{{QStringLiteral("pairId"), pairId}});
    PeerQueryResult<PeerAnswer> result;
    // Only PeerRequestFailure is turned into an empty result; any other exception passes on to the
    // caller of the query.
    try {
        result.value = co_await client.get(url, device.fingerprint);
    } catch (const PeerRequestFailure& failure) {
        result.answered = failure.answer().has_value();
        co_return result;
    }
    result.answered = true;
    co_return result;
}

} // namespace

RegisterDto peerRegisterDtoFromJson(const Json& json) {
    RegisterDto dto = registerDtoFromJson(json);
    requireReachablePort(dto);
    return dto;
}

// The port sits in the nested info description, so the range check is applied there.
PairDto peerPairDtoFromJson(const Json& json) {
    PairDto dto = pairDtoFromJson(json);
    requireReachablePort(dto.info);
    return dto;
}

ApiClient::ApiClient(ApiClientContext context, ApiClientOptions options)
    : m_context(std::move(context)), m_options(options) {
    // Checked in debug builds only. Probes and hellos use the discovery client without testing it
    // for null, so the context must provide it.
    Q_ASSERT(m_context.clients && m_context.clients->discoveryClient);
}

// Empty both when the context has no server object and when that object reports no running server.
// Callers then fall back to the settings or leave the port out.
std::optional<RunningServerInfo> ApiClient::runningServer() const {
    return m_context.server ? m_context.server->runningServer() : std::nullopt;
}

// A function supplied in the context takes precedence over listing this machine's own addresses.
QCoro::Task<QStringList> ApiClient::localMacAddresses() const {
    if (m_context.macAddresses) {
        return m_context.macAddresses();
    }
    return listLocalMacAddresses();
}

void ApiClient::appendNetworkLog(const QString& line) const {
    if (m_context.networkLog) {
        m_context.networkLog->appendNetworkLog(line);
    }
}

void ApiClient::pinPeerFingerprint(const Device& device) {
    m_context.clients->discoveryClient->registry()->pinTlsFingerprint(device.fingerprint, device.ip,
                                                                      device.port);
}

std::chrono::milliseconds ApiClient::powerReceiveTimeout(PowerAction action) const {
    return isGoingAway(action) ? m_options.goingAwayReceiveTimeout : m_options.otherReceiveTimeout;
}

// Throws MappingError for a body that is no JSON object as well as for a description with a port
// out of range. deviceFromAnswer turns that into no device without a log line, while sendHello
// logs it as a failed hello.
RegisterDto ApiClient::describedPeer(const PeerAnswer& answer) {
    if (!answer.isJsonObject()) {
        throw MappingError("the answer is not a JSON object");
    }
    return peerRegisterDtoFromJson(*answer.json);
}

std::optional<Device> ApiClient::deviceFromAnswer(const PeerAnswer& answer, const QString& ip, int port,
                                                  const std::optional<QString>& expected) {
    RegisterDto dto;
    try {
        dto = describedPeer(answer);
    } catch (const MappingError&) {
        return std::nullopt;
    }
    return deviceFromDescription(dto, answer.peerFingerprint, ip, port, expected);
}

// Two comparisons must hold before a Device is built: the described fingerprint against the
// expected one, if the caller has one, and against the one observed on the connection, in every
// case. With expected "AB", a description of "ab" observed as "ab" passes; the same description
// observed as "cd" is logged and gives none.
std::optional<Device> ApiClient::deviceFromDescription(const RegisterDto& dto, const QString& observed,
                                                       const QString& ip, int port,
                                                       const std::optional<QString>& expected) {
    if (expected && lower(dto.fingerprint) != lower(*expected)) {
        // All three values go into one arg call, which fills the markers in a single pass, so a
        // "%2" inside a value from the peer is not replaced.
        appendNetworkLog(QStringLiteral("[TCP] Device fingerprint mismatch from %1: expected %2, got %3")
                             .arg(ip, logSafe(*expected), logSafe(dto.fingerprint)));
        return std::nullopt;
    }
    // The answer names the peer only when it is the certificate the answer came on. The
    // observed-handshake map cannot stand in for this: it holds nothing for an endpoint it
    // never saw or has forgotten (it is emptied when full), and a peer could then claim
    // any fingerprint, a paired device's included.
    if (lower(dto.fingerprint) != lower(observed)) {
        appendNetworkLog(QStringLiteral("[TCP] Certificate fingerprint mismatch from ") + ip +
                         QStringLiteral(": expected DTO ") + logSafe(dto.fingerprint) +
                         QStringLiteral(", observed TLS ") + logSafe(observed));
        return std::nullopt;
    }
    return deviceFromRegisterDto(dto, ip, port);
}

// Request failures and unusable descriptions give no device and no log line, which keeps probes of
// silent addresses quiet; fingerprint mismatches are still logged. The text arguments are taken by
// value because the coroutine needs them after it resumes.
QCoro::Task<std::optional<Device>> ApiClient::probeInfo(bool announce, QString ip, int port,
                                                        std::optional<QString> expected) {
    PeerRequestClient& client = *m_context.clients->discoveryClient;
    if (expected) {
        client.registry()->pinTlsFingerprint(*expected, ip, port);
    }
    QueryParameters query{{QStringLiteral("deviceId"), m_context.ownFingerprint}};
    if (announce) {
        query.append({QStringLiteral("announce"), QStringLiteral("true")});
        // The port is announced only while a server runs, so an announcing probe ends in
        // "announce=true&port=5000" with a server on port 5000 and in "announce=true" without one.
        if (const auto server = runningServer()) {
            query.append({QStringLiteral("port"), QString::number(server->port)});
        }
    }
    const QUrl url = peerUrl(apiRoutePath(ApiRoute::info), ip, port, query);
    PeerAnswer answer;
    try {
        answer = co_await client.get(url, expected);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
    std::optional<Device> device = deviceFromAnswer(answer, ip, port, expected);
    co_return device;
}

// Alias and port come from the running server if there is one, else from the settings. Server and
// settings are both read before the wait for the MAC addresses, so a change during that wait does
// not mix old and new values. expected and ip serve only to look up which power actions this peer
// is allowed.
QCoro::Task<RegisterDto> ApiClient::buildOwnRegisterDto(std::optional<QString> expected, QString ip) {
    RegisterDto dto;
    const SettingsState settings = m_context.settings ? m_context.settings->state() : SettingsState{};
    const auto server = runningServer();
    dto.alias = server ? server->alias : settings.deviceName;
    dto.deviceModel = m_context.deviceInfo.deviceModel;
    dto.deviceType = m_context.deviceInfo.deviceType;
    dto.fingerprint = m_context.ownFingerprint;
    dto.port = server ? server->port : settings.port;
    dto.version = kProtocolVersion;
    dto.allowWakeOnLan = settings.allowWakeOnLan;
    // MAC addresses are gathered and sent only when the settings allow Wake-on-LAN; an empty list
    // leaves the field as it was.
    if (settings.allowWakeOnLan) {
        const QStringList macs = co_await localMacAddresses();
        if (!macs.isEmpty()) {
            dto.macAddresses = macs;
        }
    }
    dto.allowedPowerActions =
        m_context.favorites ? m_context.favorites->allowedActionsFor(expected, ip) : kDefaultAllowedActions;
    co_return dto;
}

// Describes this device to the peer and reads the peer's own description from the answer. Building
// the description happens inside the try as well, so a failure there also ends as a logged, failed
// hello.
QCoro::Task<std::optional<Device>> ApiClient::sendHello(std::optional<QString> expected, QString ip,
                                                        int port) {
    PeerRequestClient& client = *m_context.clients->discoveryClient;
    if (expected) {
        client.registry()->pinTlsFingerprint(*expected, ip, port);
    }
    const QString endpoint = ip + QLatin1Char(':') + QString::number(port);
    appendNetworkLog(QStringLiteral("[TCP] Sending /HELLO to ") + endpoint);
    RegisterDto described;
    QString observed;
    try {
        const RegisterDto own = co_await buildOwnRegisterDto(expected, ip);
        const Json body = toJson(own);
        const QUrl url = peerUrl(apiRoutePath(ApiRoute::hello), ip, port);
        const PeerAnswer answer = co_await client.postJson(url, body, expected);
        // An answer that is no valid description fails the hello like a lost connection does.
        described = describedPeer(answer);
        // Kept beyond the try block because the fingerprints are compared after it. A mismatch is
        // thus logged as such and not as a failed hello.
        observed = answer.peerFingerprint;
    } catch (const std::exception& error) {
        appendNetworkLog(QStringLiteral("[TCP] Failed /HELLO to %1: %2")
                             .arg(endpoint, logSafe(QString::fromUtf8(error.what()))));
        co_return std::nullopt;
    }
    std::optional<Device> device = deviceFromDescription(described, observed, ip, port, expected);
    co_return device;
}

// The peer's answer is returned unread, and a failed request throws to the caller. Pairing has its
// own limit for the wait, separate from the receive timeouts of the power actions.
QCoro::Task<PeerAnswer> ApiClient::requestPairing(Device device, PairDto request) {
    PeerRequestClient& client = *m_context.clients->commandsClient;
    const QUrl url = pinnedDeviceUrl(client, device, apiRoutePath(ApiRoute::pair));
    const Json body = toJson(request);
    PeerAnswer answer = co_await client.postJson(url, body, device.fingerprint, m_options.pairingAnswerLimit);
    co_return answer;
}

// The action in dto decides the route as well as the receive timeout, and the same dto is sent as
// the body.
QCoro::Task<PeerAnswer> ApiClient::sendPowerRequest(Device device, PowerActionDto dto) {
    PeerRequestClient& client = *m_context.clients->commandsClient;
    const QUrl url = pinnedDeviceUrl(client, device, powerRoutePath(dto.action));
    const Json body = toJson(dto);
    PeerAnswer answer =
        co_await client.postJson(url, body, device.fingerprint, powerReceiveTimeout(dto.action));
    co_return answer;
}

// The result tells three cases apart: a value, no value with answered true (the peer replied, but
// with an error or an unusable body), and no value with answered false (no HTTP answer came). An
// endsAt out of range throws std::range_error instead.
QCoro::Task<PeerQueryResult<RemoteKeepAwakeStatus>> ApiClient::queryKeepAwake(Device device, QString pairId) {
    const PeerQueryResult<PeerAnswer> got =
        co_await getPairStatus(*m_context.clients->statusClient, device, ApiRoute::keepAwake, pairId);
    PeerQueryResult<RemoteKeepAwakeStatus> result{std::nullopt, got.answered};
    if (!got.value) {
        co_return result;
    }
    const PeerAnswer& answer = *got.value;
    // contains must come before the lookup, because reading a missing key of a const JSON object
    // with [] is undefined behaviour.
    if (!answer.isJsonObject() || !answer.json->contains("active") ||
        !(*answer.json)["active"].is_boolean()) {
        co_return result;
    }
    RemoteKeepAwakeStatus status;
    status.active = (*answer.json)["active"].get<bool>();
    const Json& endsAt = (*answer.json).contains("endsAt") ? (*answer.json)["endsAt"] : Json(nullptr);
    // A missing, null, textual or fractional endsAt is no error: the status is still returned,
    // with until left unset.
    if (endsAt.is_number_integer()) {
        // Unsigned values beyond int64 are out of range as well.
        if (endsAt.is_number_unsigned() &&
            endsAt.get<std::uint64_t>() > std::uint64_t(kMaxEpochMilliseconds)) {
            throw std::range_error("endsAt is outside the range of representable times");
        }
        // Unsigned values above the limit have already thrown, so this conversion cannot wrap a
        // huge number into a negative time.
        const std::int64_t ms = endsAt.get<std::int64_t>();
        if (ms > kMaxEpochMilliseconds || ms < -kMaxEpochMilliseconds) {
            throw std::range_error("endsAt is outside the range of representable times");
        }
        status.until = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    }
    result.value = status;
    co_return result;
}

QCoro::Task<PeerQueryResult<bool>> ApiClient::queryDisplay(Device device, QString pairId) {
    const PeerQueryResult<PeerAnswer> got =
        co_await getPairStatus(*m_context.clients->statusClient, device, ApiRoute::display, pairId);
    PeerQueryResult<bool> result{std::nullopt, got.answered};
    if (!got.value) {
        co_return result;
    }
    const PeerAnswer& answer = *got.value;
    // Only a real boolean counts: {"displayOn": false} gives the value false, while {"displayOn":
    // 0} gives no value with answered still true.
    if (answer.isJsonObject() && answer.json->contains("displayOn") &&
        (*answer.json)["displayOn"].is_boolean()) {
        result.value = (*answer.json)["displayOn"].get<bool>();
    }
    co_return result;
}

} // namespace tavrimex
