#pragma once

#include "core/records/device.h"
#include "core/records/power_action.h"
#include "ui/power/power_flow_outcomes.h"
#include "ui/shared/flow_ports.h"
#include "ui/shared/text_source.h"

#include <QPointer>

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tavrimex {

class PowerFlowCommandPorts;
class PowerPanelViewModel;

// Everything a tap on the power sheet needs besides the sheet itself. Held by value in
// each running flow, so a flow outlives the screen that started it: the commands are
// shared, and the dialog and toast functions hold the window's context only weakly.
struct PowerActionFlowPorts {
    std::shared_ptr<PowerFlowCommandPorts> commands;
    // Unset: nothing is confirmed, so an action that asks first is not sent.
    ConfirmDialogFn confirm;
    ToastFn infoToast;
    ToastFn errorToast;
    TextSource texts;
    // The keep-awake duration dialog over the sheet: whole seconds, none when cancelled.
    std::function<QCoro::Task<std::optional<std::int64_t>>()> askKeepAwakeSeconds;
    // A timer when unset; tests record the wait instead.
    DelayFn delay;
};

// The power action flow: between a tap on a tile of the sheet and the toast that reports
// it. Each step checks after every wait whether the sheet is still there and shown; a
// closed sheet is never repainted or closed again, while what the step started (the
// request, the history entry, the pairing offer) still runs to its end. Every failure ends
// as one toast; nothing is thrown. Each returns how it ended, for the tests. A running step
// holds its own copy of the ports, so it may outlive the flow and the sheet.
class PowerActionFlow {
public:
    explicit PowerActionFlow(PowerActionFlowPorts ports);

    // Every tile but the display toggle (the keep-awake tile passes keepAwake whether it
    // reads "Keep awake" or "Stop").
    QCoro::Task<FlowOutcome> sendPowerAction(QPointer<PowerPanelViewModel> panel, PowerAction action) const;
    QCoro::Task<FlowOutcome> toggleKeepAwakeStop(QPointer<PowerPanelViewModel> panel) const;
    QCoro::Task<FlowOutcome> toggleDisplay(QPointer<PowerPanelViewModel> panel) const;
    // A peer answered 401: the sheet closes, the toast says so, and pairing is offered
    // again kPairAgainDelay later (awaited here).
    QCoro::Task<> handleUnpairedError(QPointer<PowerPanelViewModel> panel, FavoriteDevice favorite,
                                      Device device) const;

private:
    PowerActionFlowPorts m_ports;
};

} // namespace tavrimex
