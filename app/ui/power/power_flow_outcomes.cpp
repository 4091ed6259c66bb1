/*
 * Holds the decisions and texts of the power action flow as plain functions without waiting or
 * side effects. The flow asks them what a tap means, whether to confirm and which local steps to
 * run, and later which toast to show. A toast carries a translation key with arguments or a
 * literal, and becomes text only in FlowToast::text().
 */
#include "ui/power/power_flow_outcomes.h"

#include "translations.h"

namespace tavrimex {

// An empty key marks a toast with ready-made text, as failureToast() builds it.
QString FlowToast::text(const Translations& texts) const {
    return key.isEmpty() ? literal : texts.text(key, args);
}

FlowToast successToast(PowerAction action, bool isThisDevice, const QString& name) {
    const QString actionName = powerActionName(action);
    // A peer's toast names the device; the local one below uses a separate key ending in "Local"
    // and no arguments.
    if (!isThisDevice) {
        return {FlowToastKind::info,
                QStringLiteral("powerActions.sent.") + actionName,
                {{QStringLiteral("device"), name}},
                {}};
    }
    if (action == PowerAction::wake) {
        // This computer's name is its "This Device" label (the this-computer favourite's).
        return {FlowToastKind::info,
                QStringLiteral("powerActions.sent.wake"),
                {{QStringLiteral("device"), name}},
                {}};
    }
    return {
        FlowToastKind::info, QStringLiteral("powerActions.") + actionName + QStringLiteral("Local"), {}, {}};
}

FlowToast nothingToStopToast() {
    return {FlowToastKind::error, QStringLiteral("historyTab.reasons.invalidState"), {}, {}};
}

FlowToast failureToast(bool isThisDevice, const QString& name, const QString& errorText) {
    // For a peer called "Office" and the error "timeout" this gives "Office: timeout"; for this
    // computer just "timeout".
    return {FlowToastKind::error, {}, {}, isThisDevice ? errorText : name + QStringLiteral(": ") + errorText};
}

FlowToast unpairedToast(const FavoriteDevice& favorite) {
    return {FlowToastKind::error,
            QStringLiteral("notifications.unpairedRefused"),
            {{QStringLiteral("device"), favorite.displayName()}},
            {}};
}

bool needsConfirmation(PowerAction action, bool confirmPowerActions) {
    // The user's setting can only switch the question off; it never adds one for other actions.
    return confirmPowerActions && (action == PowerAction::restart || action == PowerAction::shutdown ||
                                   action == PowerAction::logout);
}

QString confirmPowerActionText(PowerAction action, const QString& name, bool isPeer,
                               const Translations& texts) {
    const QString actionName = powerActionName(action);
    switch (action) {
    case PowerAction::restart:
    case PowerAction::shutdown:
    case PowerAction::logout:
        return isPeer ? texts.text(QStringLiteral("confirm.device.") + actionName,
                                   {{QStringLiteral("device"), name}})
                      : texts.text(QStringLiteral("confirm.") + actionName + QStringLiteral("ThisDevice"));
    default:
        return texts.text(QStringLiteral("powerTab.actions.") + actionName);
    }
}

// A fetched status wins over the last known one: fetched inactive with wasActive true asks for a
// duration, while nothing fetched with wasActive true stops.
KeepAwakeTap keepAwakeTapDecision(const std::optional<RemoteKeepAwakeStatus>& fetched, bool wasActive) {
    const bool active = fetched ? fetched->active : wasActive;
    return active ? KeepAwakeTap::stop : KeepAwakeTap::askDuration;
}

DisplayToggle displayToggleFor(std::optional<bool> displayState) {
    // An unknown state counts as on, so the first tap gives target false and displayOff. A known
    // false gives true and displayOn.
    const bool target = !displayState.value_or(true);
    return {target, target ? PowerAction::displayOn : PowerAction::displayOff};
}

// The caller runs the steps in list order, so the order here is the order of execution, with the
// history entry last.
std::vector<LocalStep> localActionSteps(PowerAction action) {
    if (isGoingAway(action)) {
        return {LocalStep::stopKeepAwake, LocalStep::announceExit, LocalStep::execute, LocalStep::record};
    }
    return {LocalStep::execute, LocalStep::record};
}

} // namespace tavrimex
