#pragma once

#include "core/history/power_history_entry.h"
#include "core/records/device.h"
#include "core/records/power_action.h"
#include "network/commands/power_command_controller.h"

#include <QString>

#include <QCoroTask>

#include <cstdint>
#include <optional>

namespace tavrimex {

// How sending a command to a peer ended when it did not throw.
enum class PowerSendResult {
    // The peer took it (or, for a going-away action, has gone as expected).
    sent,
    // The device had no pairing identifier and the user declined the pairing sheet.
    pairingDeclined,
    // Pairing was tried first and failed; the pairing has shown its own failure.
    pairingFailed,
    // Pairing gave no identifier, so nothing was sent.
    notSent,
};

// What the power action flow asks of the rest of the app: the command controller, this
// computer's keep-awake, executor and exit announcement, and the history. A port so the
// flow's order and outcomes are driven in tests without peers or a host; the app's
// implementation is a thin pass-through to the network services.
class PowerFlowCommandPorts {
public:
    virtual ~PowerFlowCommandPorts() = default;

    // A peer: pairs first (with the confirmation sheet) when the device has no pairing
    // identifier, then sends. Throws UnpairedDeviceError on a 401 and PowerRequestError on
    // every other failed request.
    virtual QCoro::Task<PowerSendResult> sendPowerCommand(PowerAction action, Device device, bool confirmed,
                                                          std::optional<std::int64_t> seconds) = 0;
    virtual QCoro::Task<KeepAwakeStopResult> stopRemoteKeepAwake(Device device) = 0;
    virtual QCoro::Task<> wakeFavorite(FavoriteDevice favorite) = 0;
    // Pairing again after a 401, with the confirmation sheet first.
    virtual QCoro::Task<> pairWithDevice(Device device) = 0;

    // This computer.
    virtual QCoro::Task<> startKeepAwake(std::int64_t seconds) = 0;
    // Whether a keep-awake was active.
    virtual QCoro::Task<bool> stopKeepAwake() = 0;
    // Ends a running keep-awake with the history entry "power-action".
    virtual QCoro::Task<> stopKeepAwakeBeforePowerAction(PowerAction action) = 0;
    // The UDP exit announcement, awaited until it has left.
    virtual QCoro::Task<> announceExitBeforePowerAction(PowerAction action) = 0;
    virtual QCoro::Task<> executeLocalPowerAction(PowerAction action) = 0;
    virtual QCoro::Task<> setLocalDisplayPower(bool on) = 0;
    virtual QCoro::Task<> recordLocalCommand(FavoriteDevice thisDevice, PowerAction action,
                                             PowerHistoryResult result, std::optional<int> seconds,
                                             std::optional<QString> reason) = 0;
};

} // namespace tavrimex
