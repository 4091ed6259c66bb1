#pragma once

#include "core/desktop/ui_port.h"
#include "network/commands/power_command_controller.h"

#include <QCoroTask>

namespace tavrimex {

// The screens' side of pairing with another installation, for the view models: while the
// screens are up, the confirmation sheet comes first and every notice of the pairing is a
// toast; headless, the pairing goes ahead unasked and shows nothing. Both take the
// controller and the port by reference: they must outlive the task.

// cancelled when the user declined or dismissed the sheet (nothing was sent).
QCoro::Task<PairingResult> pairAfterConfirmation(PowerCommandController& commands, UiPort& ui, Device device);

// True when the device is paired, if need be after pairAfterConfirmation; a command for it
// can then be sent.
QCoro::Task<bool> ensurePaired(PowerCommandController& commands, UiPort& ui, Device device);

} // namespace tavrimex
