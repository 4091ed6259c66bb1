#pragma once

#include "core/records/device.h"
#include "core/records/power_action.h"
#include "ui/power/power_flow_outcomes.h"
#include "ui/shared/text_source.h"

#include <QPointer>

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tavrimex {

class DialogService;
class PowerFlowCommandPorts;
class PowerPanelViewModel;
class ToastService;

// Everything a tap on the power sheet needs besides the sheet itself. Held by value in
// each running flow, so a flow outlives the screen that started it: the commands are shared,
// and the dialog and toast services belong to the window's context, which outlives every
// sheet.
struct PowerActionFlowPorts {
    std::shared_ptr<PowerFlowCommandPorts> commands;
    DialogService* dialogs = nullptr;
    ToastService* toasts = nullptr;
    TextSource texts;
    // The keep-awake duration dialog over the sheet: whole seconds, none when cancelled.
    std::function<QCoro::Task<std::optional<std::int64_t>>()> askKeepAwakeSeconds;
    // Waits (a timer); tests record the wait instead.
    std::function<QCoro::Task<>(std::chrono::milliseconds)> wait;
};

// The power action flow: between a tap on a tile of the sheet and the toast that reports
// it. Each call checks after every wait whether the sheet is still there and shown; a
// closed sheet is never repainted or closed again, while what the step started (the
// request, the history entry, the pairing offer) still runs to its end. Every failure ends
// as one toast; nothing is thrown. Each returns how it ended, for the tests.
namespace power_flow {

// Every tile but the display toggle (the keep-awake tile passes keepAwake whether it reads
// "Keep awake" or "Stop").
QCoro::Task<FlowOutcome> sendPowerActionFromPanel(PowerActionFlowPorts env,
                                                  QPointer<PowerPanelViewModel> panel, PowerAction action);
QCoro::Task<FlowOutcome> toggleKeepAwakeStopFromPanel(PowerActionFlowPorts env,
                                                      QPointer<PowerPanelViewModel> panel);
QCoro::Task<FlowOutcome> toggleDisplayFromPanel(PowerActionFlowPorts env,
                                                QPointer<PowerPanelViewModel> panel);
// A peer answered 401: the sheet closes, the toast says so, and pairing is offered again
// kPairAgainDelay later (awaited here).
QCoro::Task<> handleUnpairedError(PowerActionFlowPorts env, QPointer<PowerPanelViewModel> panel,
                                  FavoriteDevice favorite, Device device);

} // namespace power_flow

} // namespace tavrimex
