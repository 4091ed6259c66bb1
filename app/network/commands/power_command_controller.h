#pragma once

#include "network/client/api_client.h"
#include "network/commands/command_ports.h"
#include "network/power/wake_on_lan_sender.h"

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace tavrimex {

class FavoritesNotifier;
class NetworkLogNotifier;
class PowerHistoryNotifier;
class SettingsNotifier;

// How a pairing attempt ended. Pairing never throws; every failure has been logged and
// handed to the caller as one notice.
enum class PairingResult {
    paired,
    // The user declined or dismissed the confirmation sheet the caller showed first
    // (pairAfterConfirmation in the screens); nothing was sent. The controller never asks.
    cancelled,
    // This installation's server is not running, so the peer could not reach it back;
    // nothing was sent.
    ownServerStopped,
    // Sent, and refused, unanswered, invalid or mismatched; nothing was saved.
    failed,
};

enum class PowerCommandResult {
    // The peer answered 2xx.
    sent,
    // A going-away action left fully, got no answer, and the peer no longer answers.
    inferred,
    // The device has no pairing identifier (not paired, or pairing did not give one);
    // nothing was sent or recorded. The caller pairs first (sendPowerCommandPairingFirst).
    notSent,
};

enum class KeepAwakeStopResult { stopped, nothingToStop, notSent };

struct PowerCommandContext {
    ApiClient* api = nullptr;
    FavoritesNotifier* favorites = nullptr;
    PowerHistoryNotifier* history = nullptr;
    NetworkLogNotifier* networkLog = nullptr;
    SettingsNotifier* settings = nullptr;
    // Null: nothing is marked expected offline.
    NearbyDevicesSink* nearby = nullptr;
    // sendWakeOnLan when unset.
    std::function<QCoro::Task<WakeOnLanResult>(QStringList macs, QString lastIp)> wakeSender;
    // Milliseconds since the epoch for the power request's `ts`; the wall clock when unset.
    std::function<qint64()> nowMs;
};

// What the screens call to act on another installation: pair with it, send it a power
// action, stop its keep-awake, ask for its state, wake it by magic packet. Keeps no state
// of its own; everything lives in the favourites, the registry and the history. Shows and
// asks nothing: it returns results, throws typed errors and hands its notices (catalogue
// keys) to the caller, which decides what the user sees.
class PowerCommandController {
public:
    explicit PowerCommandController(PowerCommandContext context);

    // Sends the pairing request without asking anyone: the caller confirms first. Each
    // notice goes to `notices` when it happens ("request sent", then the outcome).
    QCoro::Task<PairingResult> pairWithDevice(Device device, CommandNotices notices);
    QCoro::Task<PairingResult> pairWithDevice(Device device) {
        return pairWithDevice(std::move(device), nullptr);
    }
    // notSent for a device without a pairing identifier. Throws std::invalid_argument for
    // wake, UnpairedDeviceError on a 401 answer and PowerRequestError on every other
    // failure (after its history entry).
    QCoro::Task<PowerCommandResult> sendPowerCommand(PowerAction action, Device device,
                                                     bool confirmed = false,
                                                     std::optional<std::int64_t> seconds = std::nullopt);
    // nothingToStop when the peer had no keep-awake running (409 "invalid-state").
    QCoro::Task<KeepAwakeStopResult> stopRemoteKeepAwake(Device device);
    QCoro::Task<PeerQueryResult<RemoteKeepAwakeStatus>> fetchKeepAwakeStatus(Device device);
    QCoro::Task<PeerQueryResult<bool>> fetchDisplayStatus(Device device);
    // Throws CommandStateError without a stored MAC address (before anything is logged),
    // and the sender's error after recording the failure.
    QCoro::Task<> wakeFavorite(FavoriteDevice favorite);

    // The first favourite whose fingerprint equals the device's, exactly.
    std::optional<FavoriteDevice> findFavoriteFor(const Device& device) const;
    // Whether commands can be sent to the device: its favourite has a pairing identifier.
    bool isPaired(const Device& device) const;

private:
    // True when the going-away action is to count as performed.
    QCoro::Task<bool> inferPowerOutcome(PowerAction action, FavoriteDevice favorite, bool receiveTimedOut,
                                        std::optional<int> seconds, Device device);
    QCoro::Task<> reportPairingFailure(Device device, QString name, std::exception_ptr error,
                                       CommandNotices notices);
    // Whether the device still answers. Through the registry, so that a device that has gone
    // silent is no longer listed; a plain probe without one (headless).
    QCoro::Task<bool> recheckDevice(Device device);
    // Sends the magic packets and records the wake; wakeFavorite() handles a failure of either.
    QCoro::Task<> sendAndRecordWake(FavoriteDevice favorite, QStringList macs);
    void log(const QString& line) const;

    PowerCommandContext m_context;
};

} // namespace tavrimex
