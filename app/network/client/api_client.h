#pragma once

#include "core/records/device.h"
#include "core/records/device_info.h"
#include "network/client/own_server_source.h"
#include "network/client/peer_answer.h"
#include "network/client/peer_request_client.h"
#include "network/protocol/pair_dto.h"
#include "network/protocol/power_action_dto.h"
#include "network/protocol/register_dto.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace tavrimex {

class FavoritesNotifier;
class NetworkLogNotifier;
class SettingsNotifier;

// The result of a status query: the value read, and whether the peer sent any HTTP
// answer at all (also a failing one).
template <typename T> struct PeerQueryResult {
    std::optional<T> value;
    bool answered = false;

    bool operator==(const PeerQueryResult&) const = default;
};

// A peer's keep-awake as it reports it.
struct RemoteKeepAwakeStatus {
    bool active = false;
    // When it ends by itself (UTC), when the peer said.
    std::optional<QDateTime> until;

    bool operator==(const RemoteKeepAwakeStatus&) const = default;
};

// Answers further than this from the epoch (either way) are no representable time.
inline constexpr std::int64_t kMaxEpochMilliseconds = 8640000000000000LL;

// The peer's pairing decision window and the margin allowed on top for the answer to
// travel; past both the pairing request gives up instead of waiting forever.
inline constexpr std::chrono::milliseconds kPeerPairingWindow = std::chrono::seconds(300);
inline constexpr std::chrono::milliseconds kPairingAnswerMargin = std::chrono::seconds(30);

struct ApiClientOptions {
    // Receive time-outs of power requests: the four going-away actions may leave without
    // answering, so they are given up on sooner.
    std::chrono::milliseconds goingAwayReceiveTimeout = std::chrono::seconds(5);
    std::chrono::milliseconds otherReceiveTimeout = std::chrono::seconds(30);
    std::chrono::milliseconds pairingAnswerLimit = kPeerPairingWindow + kPairingAnswerMargin;
};

// What the API client reads; nothing is owned, everything must outlive the client.
struct ApiClientContext {
    HttpClients* clients = nullptr;
    // This installation's certificateHash and device information.
    QString ownFingerprint;
    DeviceInfo deviceInfo;
    // Null counts as a stopped server.
    const OwnServerSource* server = nullptr;
    SettingsNotifier* settings = nullptr;
    FavoritesNotifier* favorites = nullptr;
    NetworkLogNotifier* networkLog = nullptr;
    // This computer's MAC addresses; listLocalMacAddresses when unset.
    std::function<QCoro::Task<QStringList>()> macAddresses;
};

// The sending side of the peer protocol: builds the URLs, pins every request to the
// fingerprint expected of the peer, and reads the answers with the protocol's reading
// rules. Discovery requests never throw; pairing and power requests throw the
// PeerRequestFailure of the request.
class ApiClient {
public:
    explicit ApiClient(ApiClientContext context, ApiClientOptions options = {});

    // GET info. The Device that answered at ip:port, or nothing on any failure, on an
    // answer that is not a valid description, or on a fingerprint other than expected.
    QCoro::Task<std::optional<Device>> probeInfo(bool announce, QString ip, int port,
                                                 std::optional<QString> expectedFingerprint);
    QCoro::Task<std::optional<Device>> probeInfo(bool announce, QString ip, int port) {
        return probeInfo(announce, std::move(ip), port, std::nullopt);
    }
    // POST hello with this installation's description; nothing (logged) on any failure.
    QCoro::Task<std::optional<Device>> sendHello(std::optional<QString> expectedFingerprint, QString ip,
                                                 int port);
    QCoro::Task<RegisterDto> buildOwnRegisterDto(std::optional<QString> expectedFingerprint, QString ip);

    // POST pair on the commands client; the answer of any 2xx status. Gives up with
    // receiveTimedOut once the peer's decision window and a margin have passed.
    QCoro::Task<PeerAnswer> requestPairing(Device device, PairDto request);
    // POST power/<wire name> on the commands client, with the receive time-out of the action.
    QCoro::Task<PeerAnswer> sendPowerRequest(Device device, PowerActionDto dto);
    // GET keep-awake / display on the status client. Request failures become results;
    // an "endsAt" beyond any representable time throws std::range_error.
    QCoro::Task<PeerQueryResult<RemoteKeepAwakeStatus>> queryKeepAwake(Device device, QString pairId);
    QCoro::Task<PeerQueryResult<bool>> queryDisplay(Device device, QString pairId);

    std::chrono::milliseconds powerReceiveTimeout(PowerAction action) const;
    void pinPeerFingerprint(const Device& device);
    const QString& ownFingerprint() const { return m_context.ownFingerprint; }
    const DeviceInfo& deviceInfo() const { return m_context.deviceInfo; }
    std::optional<RunningServerInfo> runningServer() const;
    QCoro::Task<QStringList> localMacAddresses() const;
    void appendNetworkLog(const QString& line) const;

private:
    // The info probe's reading: the description, both fingerprint checks, the Device.
    std::optional<Device> deviceFromAnswer(const PeerAnswer& answer, const QString& ip, int port,
                                           const std::optional<QString>& expected);
    // The peer's description in an answer; throws MappingError for anything else.
    static RegisterDto describedPeer(const PeerAnswer& answer);
    // Steps shared by info and hello once the description is read: both fingerprint checks,
    // the second against the certificate the answer came on (observed).
    std::optional<Device> deviceFromDescription(const RegisterDto& dto, const QString& observed,
                                                const QString& ip, int port,
                                                const std::optional<QString>& expected);

    ApiClientContext m_context;
    ApiClientOptions m_options;
};

// The peer's description read from a JSON value; throws MappingError also for a port
// outside 1..65535, which no peer can be reached on.
RegisterDto peerRegisterDtoFromJson(const Json& json);
// The pairing answer; throws MappingError on anything but a valid PairDto (pairId of 32
// hex digits, a port in range).
PairDto peerPairDtoFromJson(const Json& json);

} // namespace tavrimex
