#pragma once

#include "core/records/device.h"
#include "network/commands/power_command_controller.h"
#include "network/server/pairing_controller.h"
#include "ui/shared/flow_ports.h"

#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace tavrimex {

struct AppServices;

// What the device flows need of the dialog and toast services (the flows' shared function
// types, and the allowed-actions dialog of this area). A dialog that was cancelled or
// dismissed answers nothing.
struct DevicesDialogPorts {
    ConfirmDialogFn confirm;
    TextInputDialogFn textInput;
    // The allowed-actions dialog on a copy of the device; the edited copy on OK.
    std::function<QCoro::Task<std::optional<FavoriteDevice>>(FavoriteDevice device)> allowedActions;
    ToastFn infoToast;
    ToastFn errorToast;
};

// What the device flows ask of the network side; devicesNetworkPortsFor binds it to the
// running services, tests to recording fakes where a real peer would be needed.
struct DevicesNetworkPorts {
    std::function<QCoro::Task<std::optional<ServerState>>(QString alias, int port)> restartServerWith;
    std::function<void()> resetNearbyDevices;
    std::function<std::optional<Device>(QString fingerprint)> findDeviceByFingerprint;
    std::function<QCoro::Task<bool>(Device device)> recheckDevice;
    std::function<QCoro::Task<std::optional<Device>>(QString ip, int port, QString fingerprint)>
        verifyEndpoint;
    std::function<QCoro::Task<>(bool light, bool force)> smartScan;
    // probeInfo with announce set and no expected fingerprint.
    std::function<QCoro::Task<std::optional<Device>>(QString host, int port)> probeInfo;
    // pairWithDevice, after the confirmation sheet when `confirmFirst`.
    std::function<QCoro::Task<>(Device device, bool confirmFirst)> pairWithDevice;
    // The pairing page's answer with its candidate (PairingController::answerPendingPairing).
    std::function<QCoro::Task<PairingAnswerResult>(bool approve, FavoriteDevice candidate)> answerPairing;
    // The fingerprint of this computer's own certificate, as its peers see it.
    std::function<QString()> ownFingerprint;
};

// The network ports over the running app's services, which must outlive every use.
DevicesNetworkPorts devicesNetworkPortsFor(AppServices& services);

} // namespace tavrimex
