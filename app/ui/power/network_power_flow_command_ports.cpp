/*
 * Connects the power action flow to the running app's services, fetching the service it needs at
 * each call. Many calls are simply handed on, and the callee's task is returned as it is.
 * sendPowerCommand() adds the decisions: it pairs an unpaired device first, sends, and reduces the
 * outcome to the few results the flow tells apart.
 */
#include "ui/power/network_power_flow_command_ports.h"

#include "core/history/power_history_notifier.h"
#include "core/providers/provider_container.h"
#include "network/power/keep_awake_notifier.h"
#include "network/power/local_power_executor.h"
#include "network/services/network_services.h"
#include "ui/shared/app_services.h"
#include "ui/shared/pairing_flow.h"

namespace tavrimex {

QCoro::Task<PowerSendResult>
NetworkPowerFlowCommandPorts::sendPowerCommand(PowerAction action, Device device, bool confirmed,
                                               std::optional<std::int64_t> seconds) {
    PowerCommandController& commands = m_services.network.commands();
    // A device that is already paired skips the confirmation sheet and goes straight to the send.
    if (!commands.isPaired(device)) {
        // The device is copied here because the send below still needs it; only that last use
        // moves it.
        const PairingResult paired = co_await pairAfterConfirmation(commands, m_services.ui, device);
        // A cancelled confirmation is kept apart from a failed pairing, so the flow can tell the
        // user's refusal from an error.
        if (paired == PairingResult::cancelled) {
            co_return PowerSendResult::pairingDeclined;
        }
        // Tests for success rather than for each failure, so a value added to PairingResult later
        // cannot fall through to the send.
        if (paired != PairingResult::paired) {
            co_return PowerSendResult::pairingFailed;
        }
    }
    const PowerCommandResult result =
        co_await commands.sendPowerCommand(action, std::move(device), confirmed, seconds);
    // Every result except notSent becomes sent, so this value alone does not tell what the device
    // did with the command.
    co_return result == PowerCommandResult::notSent ? PowerSendResult::notSent : PowerSendResult::sent;
}

QCoro::Task<KeepAwakeStopResult> NetworkPowerFlowCommandPorts::stopRemoteKeepAwake(Device device) {
    // No pairing step comes first here, unlike in sendPowerCommand(): the request goes to the
    // controller whether or not the device is paired.
    return m_services.network.commands().stopRemoteKeepAwake(std::move(device));
}

QCoro::Task<> NetworkPowerFlowCommandPorts::wakeFavorite(FavoriteDevice favorite) {
    return m_services.network.commands().wakeFavorite(std::move(favorite));
}

QCoro::Task<> NetworkPowerFlowCommandPorts::pairWithDevice(Device device) {
    // The pairing result is dropped, so the caller learns only that the attempt has ended and must
    // look up the pairing itself if it matters.
    co_await pairAfterConfirmation(m_services.network.commands(), m_services.ui, std::move(device));
}

QCoro::Task<> NetworkPowerFlowCommandPorts::startKeepAwake(std::int64_t seconds) {
    return m_services.network.keepAwake().startKeepAwake(seconds);
}

QCoro::Task<bool> NetworkPowerFlowCommandPorts::stopKeepAwake() {
    return m_services.network.keepAwake().stopKeepAwake();
}

QCoro::Task<> NetworkPowerFlowCommandPorts::stopKeepAwakeBeforePowerAction(PowerAction action) {
    return m_services.network.keepAwake().stopKeepAwakeBeforePowerAction(action);
}

QCoro::Task<> NetworkPowerFlowCommandPorts::announceExitBeforePowerAction(PowerAction action) {
    return m_services.network.announceExitBeforePowerAction(action);
}

QCoro::Task<> NetworkPowerFlowCommandPorts::executeLocalPowerAction(PowerAction action) {
    // Hands over the action alone. Stopping keep-awake and announcing the exit are separate calls
    // of this class, and this method does not check that they were made.
    return m_services.network.localPowerExecutor().executeLocalPowerAction(action);
}

QCoro::Task<> NetworkPowerFlowCommandPorts::setLocalDisplayPower(bool on) {
    return m_services.network.localPowerExecutor().setLocalDisplayPower(on);
}

QCoro::Task<> NetworkPowerFlowCommandPorts::recordLocalCommand(FavoriteDevice thisDevice, PowerAction action,
                                                               PowerHistoryResult result,
                                                               std::optional<int> seconds,
                                                               std::optional<QString> reason) {
    // Awaited here rather than returned, so the parameters stay in this coroutine's frame until
    // the entry is recorded, which matters wherever the callee takes them by reference.
    co_await m_services.container.history().recordLocalCommand(thisDevice, action, result, seconds,
                                                               std::move(reason));
}

} // namespace tavrimex
