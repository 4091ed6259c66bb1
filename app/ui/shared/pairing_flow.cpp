/*
 * Puts the user's consent in front of a pairing. ensurePaired() skips the question for a device
 * already paired; otherwise it runs pairAfterConfirmation() and then asks the controller again
 * instead of judging by the returned result.
 */
#include "ui/shared/pairing_flow.h"

namespace tavrimex {

QCoro::Task<PairingResult> pairAfterConfirmation(PowerCommandController& commands, UiPort& ui,
                                                 Device device) {
    bool confirmed = true;
    if (ui.isMounted()) {
        confirmed = co_await ui.confirm(pairingConfirmation(device.alias));
    }
    if (!confirmed) {
        co_return PairingResult::cancelled;
    }
    UiPort* port = &ui;
    const PairingResult result = co_await commands.pairWithDevice(std::move(device), [port](UiNotice notice) {
        if (port->isMounted()) {
            port->showNotice(std::move(notice));
        }
    });
    co_return result;
}

QCoro::Task<bool> ensurePaired(PowerCommandController& commands, UiPort& ui, Device device) {
    if (commands.isPaired(device)) {
        co_return true;
    }
    // The device is moved into the pairing below, so the check after it needs its own copy.
    const Device target = device;
    co_await pairAfterConfirmation(commands, ui, std::move(device));
    co_return commands.isPaired(target);
}

} // namespace tavrimex
