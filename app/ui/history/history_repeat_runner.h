#pragma once

#include "core/history/power_history_notifier.h"
#include "ui/history/history_repeat.h"
#include "ui/shared/flow_ports.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace tavrimex {

class Translations;

// What a repeat asks of the network side and of this computer: the power command
// controller's calls for a peer, keep-awake and the host for this computer. A port, so the
// dispatch is driven in tests without peers or a host. Failures are thrown with the text
// the user is to read.
class HistoryRepeatCommandPorts {
public:
    virtual ~HistoryRepeatCommandPorts() = default;
    // False when nothing was sent because the favourite has no pairing identifier yet.
    virtual QCoro::Task<bool> sendPowerCommand(PowerAction action, Device device,
                                               std::optional<int> seconds) = 0;
    enum class RemoteStop { stopped, nothingToStop, notSent };
    virtual QCoro::Task<RemoteStop> stopRemoteKeepAwake(Device device) = 0;
    virtual QCoro::Task<> wakeFavorite(FavoriteDevice favorite) = 0;
    // Before sleep, restart, shutdown and logout here: a running keep-awake is stopped
    // (and recorded) and the exit announcement leaves, in that order.
    virtual QCoro::Task<> prepareGoingAway(PowerAction action) = 0;
    virtual QCoro::Task<> executeLocalPowerAction(PowerAction action) = 0;
    virtual QCoro::Task<> startKeepAwake(int seconds) = 0;
    // Whether a keep-awake was running.
    virtual QCoro::Task<bool> stopKeepAwake() = 0;
    // This computer as its own device record (type and address of local entries).
    virtual Device thisDevice() const = 0;
};

// Everything a repeat reaches. The commands are shared so that a repeat still running when
// its page goes can finish; the history holder outlives every page.
struct HistoryRepeatPorts {
    std::shared_ptr<HistoryRepeatCommandPorts> commands;
    PowerHistoryNotifier* history = nullptr;
    ConfirmDialogFn confirm;
    ToastFn infoToast;
    ToastFn errorToast;
    // Whether the page is still on screen: the action completes and is recorded anyway,
    // only the toasts are skipped.
    std::function<bool()> stillShown;
};

// Repeats an entry as planHistoryRepeat decides: asks first where the plan says so, runs
// the one step, records a repeat on this computer as a new local entry once it completed
// (never after a failure), and reports by toast. Gives true when the action was carried
// out. Never throws: a failure becomes an error toast with its text.
QCoro::Task<bool> repeatHistoryEntry(const Translations& texts, HistoryRepeatInputs inputs,
                                     bool confirmPowerActions, HistoryRepeatPorts env);

} // namespace tavrimex
