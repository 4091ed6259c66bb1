/*
 * Runs a tap on the power sheet from the checks, dialogs and confirmation through to the command,
 * the history entry, the toast and a FlowOutcome. Each tap is a coroutine that copies what it
 * needs from the panel, runs the command part inside settle(), and then turns a value or a caught
 * exception into a report. An exception that classify() recognises as an unpaired peer leads to a
 * new pairing; other exceptions go to reportFailure(). The panel is shared with the screen and can
 * vanish during a wait, so code after a wait asks stillShown() before touching it.
 */
#include "ui/power/power_action_flow.h"

#include "core/async/exception_text.h"
#include "core/async/settle.h"
#include "network/commands/power_command_errors.h"
#include "translations.h"
#include "ui/power/power_flow_command_ports.h"
#include "ui/power/power_panel_view_model.h"
#include "ui/shared/power_sources.h"

#include <QTimer>

#include <QCoroTimer>

#include <climits>

namespace tavrimex {

namespace {

// Every argument of an awaited call below is a named value, never a temporary: the GCC 12
// coroutine rules in the README.
const std::optional<int> kNoSeconds;
const std::optional<std::int64_t> kNoDuration;
const std::optional<QString> kNoReason;
const std::optional<QString> kRequestFailed = QStringLiteral("request-failed");

// The QPointer turns null when the panel is destroyed, and a living panel may be hidden. Both
// count as gone, and an answer holds only until the next co_await.
bool stillShown(const QPointer<PowerPanelViewModel>& panel) {
    return panel && panel->shown();
}

// Uses the injected delay when there is one, otherwise a real timer. The ports are taken by value
// so that the copy lives in the coroutine frame across the suspension.
QCoro::Task<> waitFor(PowerActionFlowPorts env, std::chrono::milliseconds delay) {
    if (env.delay) {
        co_await env.delay(delay);
        co_return;
    }
    // The timer is a local of the coroutine, so it lives in the frame until the awaited timeout
    // resumes it. Single shot keeps it from firing again.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
}

void showToast(const PowerActionFlowPorts& env, const FlowToast& toast) {
    // A toast of kind none also picks the info function here, so the check below has to test the
    // kind as well as whether the function is set.
    const ToastFn& show = toast.kind == FlowToastKind::error ? env.errorToast : env.infoToast;
    if (!show || toast.kind == FlowToastKind::none) {
        return;
    }
    show(toast.text(env.texts()));
}

// A failure's own text: what the failing operation reported.
QString failureText(const PowerActionFlowPorts& env, std::exception_ptr error) {
    const QString text = exceptionText(error);
    if (!text.isEmpty()) {
        return text;
    }
    // An exception without text still needs something to show, so the generic "request failed"
    // translation stands in for it.
    return env.texts().text(u"historyTab.reasons.requestFailed");
}

// Converts the dialog's 64-bit seconds to the int that a history entry takes. No duration stays no
// duration. Values are clamped before the cast: -5 becomes 0 and 3000000000 becomes 2147483647,
// where a bare cast would not keep the value.
std::optional<int> historySeconds(std::optional<std::int64_t> seconds) {
    if (!seconds) {
        return std::nullopt;
    }
    return int(std::clamp<std::int64_t>(*seconds, 0, INT_MAX));
}

// What a tap found out about the error it caught: a 401 is answered by pairing again,
// everything else by one error toast.
struct CaughtError {
    std::exception_ptr error;
    // classify() fills this and unpairedDevice in the same branch. Callers test only this one and
    // then dereference both, so the two must stay set together.
    std::optional<FavoriteDevice> unpairedFavorite;
    std::optional<Device> unpairedDevice;
};

// Sorts an exception by type. An exception_ptr can't be inspected directly, so it is rethrown and
// caught here; anything but UnpairedDeviceError leaves both optionals empty.
CaughtError classify(std::exception_ptr error) {
    CaughtError caught{error, std::nullopt, std::nullopt};
    try {
        std::rethrow_exception(error);
    } catch (const UnpairedDeviceError& unpaired) {
        caught.unpairedFavorite = unpaired.favorite();
        caught.unpairedDevice = unpaired.device();
    } catch (...) {
    }
    return caught;
}

// The sheet closes and the error toast names the peer (not this computer, whose errors
// speak for themselves).
void reportFailure(const PowerActionFlowPorts& env, const QPointer<PowerPanelViewModel>& panel,
                   bool isThisDevice, const QString& name, const QString& text) {
    // With the sheet gone this returns before the toast too, so the failure then shows only in the
    // returned outcome.
    if (!stillShown(panel)) {
        return;
    }
    panel->closePowerSheet();
    showToast(env, failureToast(isThisDevice, name, text));
}

// A request to a peer goes to the fingerprint stored with the favourite: the registry may
// list it in another letter case, and the controller matches favourites exactly.
Device targetFor(Device device, const FavoriteDevice& favorite) {
    if (!favorite.fingerprint.isEmpty()) {
        device.fingerprint = favorite.fingerprint;
    }
    return device;
}

// The send ended without sending: a declined pairing leaves the sheet as it was; a failed
// pairing has said why itself; no identifier after pairing gets the "not paired" error.
FlowOutcome reportUnsent(const PowerActionFlowPorts& env, const QPointer<PowerPanelViewModel>& panel,
                         PowerSendResult result, const QString& name) {
    if (result == PowerSendResult::pairingDeclined) {
        // Returns before the close below, because the user may want to pick another tile after
        // saying no.
        return FlowOutcome::declined;
    }
    if (stillShown(panel)) {
        panel->closePowerSheet();
        // Only notSent gets a toast here. After pairingFailed the sheet closes silently, since a
        // second toast would repeat what the pairing already showed.
        if (result == PowerSendResult::notSent) {
            showToast(env, failureToast(false, name, env.texts().text(u"historyTab.reasons.notPaired")));
        }
    }
    return FlowOutcome::failure;
}

// The stop itself; toggleKeepAwakeStopFromPanel() handles its failure.
QCoro::Task<FlowOutcome> stopKeepAwakeFromPanel(PowerActionFlowPorts env, QPointer<PowerPanelViewModel> panel,
                                                bool isThisDevice, FavoriteDevice favorite,
                                                std::optional<Device> device) {
    const QString name = favorite.displayName();
    FlowOutcome outcome = FlowOutcome::failure;
    bool stopped = false;
    // Stays false for a peer without an online endpoint, and the panel's keep-awake status is then
    // left as it was.
    bool attempted = false;
    bool unsent = false;
    if (!isThisDevice) {
        if (device) {
            const Device target = targetFor(*device, favorite);
            const KeepAwakeStopResult result = co_await env.commands->stopRemoteKeepAwake(target);
            attempted = true;
            stopped = result == KeepAwakeStopResult::stopped;
            unsent = result == KeepAwakeStopResult::notSent;
        }
    } else {
        stopped = co_await env.commands->stopKeepAwake();
        attempted = true;
        // The history entry is written after the stop because it depends on the answer: a running
        // keep-awake gives "performed" without a reason, none running gives "ignored" with
        // "invalid-state".
        const std::optional<QString> reason =
            stopped ? std::nullopt : std::optional<QString>(QStringLiteral("invalid-state"));
        co_await env.commands->recordLocalCommand(
            favorite, PowerAction::keepAwakeStop,
            stopped ? PowerHistoryResult::performed : PowerHistoryResult::ignored, kNoSeconds, reason);
    }
    if (attempted && stillShown(panel)) {
        panel->setKeepAwakeStatus(RemoteKeepAwakeStatus{false, std::nullopt});
    }
    if (unsent) {
        outcome = reportUnsent(env, panel, PowerSendResult::notSent, name);
    } else if (stillShown(panel)) {
        panel->closePowerSheet();
        showToast(env, stopped ? successToast(PowerAction::keepAwakeStop, isThisDevice, name)
                               : nothingToStopToast());
        outcome = stopped ? FlowOutcome::success : FlowOutcome::nothingToStop;
    } else {
        // A closed sheet changes only what is shown; the outcome is worked out in the same way as
        // above.
        outcome = stopped ? FlowOutcome::success : FlowOutcome::nothingToStop;
    }
    co_return outcome;
}

// What the tap does once it is decided; sendPowerActionFromPanel() handles its failure. A
// send that ended without sending gives its result.
QCoro::Task<std::optional<PowerSendResult>>
carryOutFromPanel(std::shared_ptr<PowerFlowCommandPorts> commands, PowerAction action, bool isThisDevice,
                  FavoriteDevice favorite, std::optional<Device> device, bool confirmed,
                  std::optional<std::int64_t> duration, std::optional<int> seconds) {
    std::optional<PowerSendResult> unsent;
    // Has to come before the general local branch: a keep-awake needs a duration and records its
    // seconds, while localActionSteps() would give it a plain execute and record.
    if (isThisDevice && action == PowerAction::keepAwake) {
        co_await commands->startKeepAwake(duration.value_or(kDefaultLocalKeepAwakeSeconds));
        co_await commands->recordLocalCommand(favorite, action, PowerHistoryResult::performed, seconds,
                                              kNoReason);
    } else if (isThisDevice) {
        // For a going-away action the keep-awake ends and the announcement leaves before
        // the host acts: afterwards there may be no app left to do either.
        for (LocalStep step : localActionSteps(action)) {
            switch (step) {
            case LocalStep::stopKeepAwake:
                co_await commands->stopKeepAwakeBeforePowerAction(action);
                break;
            case LocalStep::announceExit:
                co_await commands->announceExitBeforePowerAction(action);
                break;
            case LocalStep::execute:
                co_await commands->executeLocalPowerAction(action);
                break;
            case LocalStep::record:
                // Recording comes last, so "performed" is written only after the execution
                // returned without throwing. A throw in an earlier step leaves the loop, and the
                // caller records "failed" instead.
                co_await commands->recordLocalCommand(favorite, action, PowerHistoryResult::performed,
                                                      kNoSeconds, kNoReason);
                break;
            }
        }
    } else if (action == PowerAction::wake) {
        // Waking works from the favourite alone. A sleeping peer has no online endpoint, so device
        // is empty for this action.
        co_await commands->wakeFavorite(favorite);
    } else {
        // The caller returns early when a peer action other than wake has no endpoint, so device
        // holds a value here. Keep that check if this branch changes.
        const Device target = targetFor(*device, favorite);
        const PowerSendResult result =
            co_await commands->sendPowerCommand(action, target, confirmed, duration);
        if (result != PowerSendResult::sent) {
            unsent = result;
        }
    }
    co_return unsent;
}

// The switch itself; toggleDisplayFromPanel() handles its failure.
QCoro::Task<FlowOutcome> switchDisplayFromPanel(PowerActionFlowPorts env, QPointer<PowerPanelViewModel> panel,
                                                DisplayToggle toggle, bool isThisDevice,
                                                FavoriteDevice favorite, std::optional<Device> device) {
    std::shared_ptr<PowerFlowCommandPorts> commands = env.commands;
    const QString name = favorite.displayName();
    // This value survives only when a peer has no online endpoint: nothing is sent, nothing is
    // shown, and neither done nor unsent is set.
    FlowOutcome outcome = FlowOutcome::noLongerPossible;
    std::optional<PowerSendResult> unsent;
    bool done = false;
    if (isThisDevice) {
        co_await commands->setLocalDisplayPower(toggle.target);
        co_await commands->recordLocalCommand(favorite, toggle.action, PowerHistoryResult::performed,
                                              kNoSeconds, kNoReason);
        done = true;
    } else if (device) {
        const Device target = targetFor(*device, favorite);
        // The false says the user confirmed nothing, as this flow asks no question before
        // switching a display.
        const PowerSendResult result =
            co_await commands->sendPowerCommand(toggle.action, target, false, kNoDuration);
        if (result == PowerSendResult::sent) {
            done = true;
        } else {
            unsent = result;
        }
    }
    if (done) {
        outcome = FlowOutcome::success;
        if (stillShown(panel)) {
            panel->setDisplayState(toggle.target);
            panel->closePowerSheet();
            showToast(env, successToast(toggle.action, isThisDevice, name));
        }
    }
    if (unsent) {
        outcome = reportUnsent(env, panel, *unsent, name);
    }
    co_return outcome;
}

// Answers a 401 in a fixed order: close the sheet, show the toast, wait, then offer pairing.
// Unlike reportFailure(), it shows its toast even when the sheet is already closed, because the
// pairing offer follows either way and would otherwise come unexplained.
QCoro::Task<> handleUnpairedError(PowerActionFlowPorts env, QPointer<PowerPanelViewModel> panel,
                                  FavoriteDevice favorite, Device device) {
    // The commands are already held by `env`, so the pairing below needs nothing of the sheet.
    if (stillShown(panel)) {
        panel->closePowerSheet();
    }
    showToast(env, unpairedToast(favorite));
    co_await waitFor(env, kPairAgainDelay);
    try {
        co_await env.commands->pairWithDevice(std::move(device));
    } catch (...) {
        // Pairing reports its own outcome.
    }
}

// Guards and frames the stop: it refuses a tap while one is running, raises the busy flag, awaits
// the stop and maps its failure to an outcome. It is reached from its own public method and from a
// keep-awake tap that turns out to mean "stop".
QCoro::Task<FlowOutcome> toggleKeepAwakeStopFromPanel(PowerActionFlowPorts env,
                                                      QPointer<PowerPanelViewModel> panel) {
    if (!panel || panel->keepAwakeBusy() || !panel->isActionEnabled(PowerAction::keepAwakeStop)) {
        co_return FlowOutcome::noLongerPossible;
    }
    // These copies are taken before the first wait, since the panel may be destroyed by the time
    // the stop returns.
    const bool isThisDevice = panel->isThisDevice();
    const FavoriteDevice favorite = panel->selectedFavorite();
    const QString name = favorite.displayName();
    const std::optional<Device> device = isThisDevice ? std::nullopt : panel->onlineEndpoint();
    // Raised before the first suspension, so a second tap finds keepAwakeBusy() true and returns
    // at the guard above.
    panel->setKeepAwakeBusy(true);

    // C++ doesn't allow co_await inside a catch block, and the 401 path has to await. settle()
    // therefore hands the exception back as a value, which can be handled in ordinary code.
    const Settled<FlowOutcome> stopped =
        co_await settle(stopKeepAwakeFromPanel(env, panel, isThisDevice, favorite, device));
    FlowOutcome outcome = stopped.ok() ? stopped.value() : FlowOutcome::failure;
    const std::exception_ptr error = stopped.failure();
    if (error) {
        const CaughtError caught = classify(error);
        if (caught.unpairedFavorite) {
            outcome = FlowOutcome::peerUnpaired;
            co_await handleUnpairedError(env, panel, *caught.unpairedFavorite, *caught.unpairedDevice);
        } else {
            reportFailure(env, panel, isThisDevice, name, failureText(env, error));
        }
    }
    if (stillShown(panel)) {
        panel->setKeepAwakeBusy(false);
    }
    co_return outcome;
}

// Walks a tap through its gates in order: the keep-awake status and duration, the confirmation,
// whether the action is still enabled, and the peer's endpoint. Nothing is sent until all that
// apply have passed, and each early return names why it stopped.
QCoro::Task<FlowOutcome> sendPowerActionFromPanel(PowerActionFlowPorts env,
                                                  QPointer<PowerPanelViewModel> panel, PowerAction action) {
    if (!stillShown(panel)) {
        co_return FlowOutcome::noLongerPossible;
    }
    const bool isThisDevice = panel->isThisDevice();
    std::optional<std::int64_t> duration;
    if (action == PowerAction::keepAwake) {
        // Read before the fetch as the fallback: if the fetch throws, status stays empty and a
        // tile that was active still means "stop".
        const bool wasActive = panel->keepAwakeActive();
        std::optional<RemoteKeepAwakeStatus> status;
        try {
            status = co_await panel->fetchSelectedKeepAwakeStatus();
        } catch (...) {
            // The last known state decides.
        }
        if (!stillShown(panel)) {
            co_return FlowOutcome::noLongerPossible;
        }
        panel->setKeepAwakeStatus(status);
        if (keepAwakeTapDecision(status, wasActive) == KeepAwakeTap::stop) {
            co_return co_await toggleKeepAwakeStopFromPanel(env, panel);
        }
        // A cancelled dialog and an unset dialog function both leave duration empty, which ends
        // the tap as declined.
        duration = env.askKeepAwakeSeconds ? co_await env.askKeepAwakeSeconds() : std::nullopt;
        if (!duration) {
            co_return FlowOutcome::declined;
        }
    }
    if (!stillShown(panel)) {
        co_return FlowOutcome::noLongerPossible;
    }

    bool confirmed = false;
    if (needsConfirmation(action, panel->sources().confirmPowerActions())) {
        const Translations& texts = env.texts();
        const QString title =
            confirmPowerActionText(action, panel->selectedFavorite().displayName(), !isThisDevice, texts);
        const QString message = texts.text(u"confirm.interruptWarning");
        const std::optional<bool> answer = env.confirm ? co_await env.confirm(title, message) : std::nullopt;
        // Comparing the optional with true covers three cases at once: answered no, dismissed
        // without an answer, and no confirm function set. None of them sends anything.
        if (answer != true) {
            co_return FlowOutcome::declined;
        }
        // The user closed the sheet under the question: nothing is sent.
        if (!stillShown(panel)) {
            co_return FlowOutcome::noLongerPossible;
        }
        // Passed on to sendPowerCommand() for a peer; it stays false when no question was needed.
        confirmed = true;
    }

    // Read after the last dialog. From here the flow works on these copies and touches the panel
    // again only behind stillShown(), apart from the checks that run before the next wait.
    const FavoriteDevice favorite = panel->selectedFavorite();
    const QString name = favorite.displayName();
    const std::optional<int> seconds = historySeconds(duration);
    // Asked only now because the dialogs above may have stood open for a while, and the action may
    // have become unavailable meanwhile.
    if (!panel->isActionEnabled(action)) {
        co_return FlowOutcome::noLongerPossible;
    }
    std::optional<Device> device;
    if (!isThisDevice && action != PowerAction::wake) {
        device = panel->onlineEndpoint();
        if (!device) {
            co_return FlowOutcome::noLongerPossible;
        }
    }

    std::shared_ptr<PowerFlowCommandPorts> commands = env.commands;
    const Settled<std::optional<PowerSendResult>> sent = co_await settle(
        carryOutFromPanel(commands, action, isThisDevice, favorite, device, confirmed, duration, seconds));
    const std::optional<PowerSendResult> unsent = sent.ok() ? sent.value() : std::nullopt;
    const std::exception_ptr error = sent.failure();

    // Three endings are told apart in this order: ended without sending, done, and thrown. An
    // unsent result comes without an exception, so testing error first would take it for a
    // success.
    if (unsent) {
        co_return reportUnsent(env, panel, *unsent, name);
    }
    if (!error) {
        if (stillShown(panel)) {
            panel->closePowerSheet();
            showToast(env, successToast(action, isThisDevice, name));
        }
        co_return FlowOutcome::success;
    }
    const CaughtError caught = classify(error);
    if (caught.unpairedFavorite) {
        co_await handleUnpairedError(env, panel, *caught.unpairedFavorite, *caught.unpairedDevice);
        co_return FlowOutcome::peerUnpaired;
    }
    // Only this computer's failures are written to the history here. For a peer the failure goes
    // straight to the toast.
    if (isThisDevice) {
        try {
            co_await commands->recordLocalCommand(favorite, action, PowerHistoryResult::failed, seconds,
                                                  kRequestFailed);
        } catch (...) {
            // The toast below still tells the user; the history could not keep it.
        }
    }
    reportFailure(env, panel, isThisDevice, name, failureText(env, error));
    co_return FlowOutcome::failure;
}

// Flips the display tile at once, then runs the switch and clears the busy flag at the end. A
// second tap during the switch is refused through displayBusy().
QCoro::Task<FlowOutcome> toggleDisplayFromPanel(PowerActionFlowPorts env,
                                                QPointer<PowerPanelViewModel> panel) {
    if (!panel || panel->displayBusy()) {
        co_return FlowOutcome::noLongerPossible;
    }
    // Worked out before the enabled check, which needs to know whether this tap means on or off,
    // and before setDisplayState() below, which would reverse the answer.
    const DisplayToggle toggle = displayToggleFor(panel->displayState());
    if (!panel->isActionEnabled(toggle.action)) {
        co_return FlowOutcome::noLongerPossible;
    }
    const bool isThisDevice = panel->isThisDevice();
    const FavoriteDevice favorite = panel->selectedFavorite();
    const QString name = favorite.displayName();
    const std::optional<Device> device = isThisDevice ? std::nullopt : panel->onlineEndpoint();
    // The tile shows the new state and its ring at once.
    panel->setDisplayBusy(true);
    panel->setDisplayState(toggle.target);

    std::shared_ptr<PowerFlowCommandPorts> commands = env.commands;
    const Settled<FlowOutcome> switched =
        co_await settle(switchDisplayFromPanel(env, panel, toggle, isThisDevice, favorite, device));
    // The fallback value is temporary: a result that isn't ok carries an exception, and both
    // branches below then set the outcome.
    FlowOutcome outcome = switched.ok() ? switched.value() : FlowOutcome::noLongerPossible;
    const std::exception_ptr error = switched.failure();
    if (error) {
        const CaughtError caught = classify(error);
        if (caught.unpairedFavorite) {
            outcome = FlowOutcome::peerUnpaired;
            co_await handleUnpairedError(env, panel, *caught.unpairedFavorite, *caught.unpairedDevice);
        } else {
            outcome = FlowOutcome::failure;
            if (isThisDevice) {
                try {
                    co_await commands->recordLocalCommand(favorite, toggle.action, PowerHistoryResult::failed,
                                                          kNoSeconds, kRequestFailed);
                } catch (...) {
                }
            }
            reportFailure(env, panel, isThisDevice, name, failureText(env, error));
        }
    }
    // Runs after the history entry and any pairing wait, so the panel has to be checked again.
    if (stillShown(panel)) {
        panel->setDisplayBusy(false);
    }
    co_return outcome;
}

} // namespace

PowerActionFlow::PowerActionFlow(PowerActionFlowPorts ports) : m_ports(std::move(ports)) {}

// Not a coroutine itself: it passes a copy of m_ports into the free function's frame, so the
// running step doesn't refer back to this object.
QCoro::Task<FlowOutcome> PowerActionFlow::sendPowerAction(QPointer<PowerPanelViewModel> panel,
                                                          PowerAction action) const {
    return sendPowerActionFromPanel(m_ports, std::move(panel), action);
}

QCoro::Task<FlowOutcome> PowerActionFlow::toggleKeepAwakeStop(QPointer<PowerPanelViewModel> panel) const {
    return toggleKeepAwakeStopFromPanel(m_ports, std::move(panel));
}

QCoro::Task<FlowOutcome> PowerActionFlow::toggleDisplay(QPointer<PowerPanelViewModel> panel) const {
    return toggleDisplayFromPanel(m_ports, std::move(panel));
}

QCoro::Task<> PowerActionFlow::handleUnpairedError(QPointer<PowerPanelViewModel> panel,
                                                   FavoriteDevice favorite, Device device) const {
    // The qualified name is needed, since the plain one would find this member and not the free
    // coroutine.
    return tavrimex::handleUnpairedError(m_ports, std::move(panel), std::move(favorite), std::move(device));
}

} // namespace tavrimex
