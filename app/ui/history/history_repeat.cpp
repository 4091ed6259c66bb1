/*
 * Turns a history entry, and what the page knows about its device, into a plan: one step, the data
 * that step needs and the texts that may be shown for it. Nothing is executed here.
 * planHistoryRepeat splits on the direction: outgoing entries go through planOutgoing, all others
 * through planLocal. A plan starts with the step refuse and gets another one once the checks have
 * passed, so an early return with an error text is a refusal. localRepeatRecord builds the history
 * entry for a repeat that ran on this computer.
 */
#include "ui/history/history_repeat.h"

#include "translations.h"

namespace tavrimex {

namespace {

QVariantMap deviceArg(const QString& device) {
    return {{QStringLiteral("device"), device}};
}

QString thisDeviceLabel(const Translations& texts) {
    return texts.deviceTypeLabels().value(int(DeviceType::thisDevice));
}

// The toast of an action sent to a peer ("Restart command sent to " {device}).
QString commandSentText(const Translations& texts, PowerAction action, const QString& device) {
    // The action's name completes the key, so a new action needs its own text under
    // powerActions.sent.
    return texts.text(QStringLiteral("powerActions.sent.") + powerActionName(action), deviceArg(device));
}

// The toast of an action done on this computer ("Sleep started on this device").
QString localActionDoneText(const Translations& texts, PowerAction action) {
    // planLocal asks for this text even for a wake, which it then refuses; the peer wording is
    // used with this computer's label as the device.
    if (action == PowerAction::wake) {
        return commandSentText(texts, action, thisDeviceLabel(texts));
    }
    // sleepLocal, lockLocal, ..., keepAwakeStopLocal.
    return texts.text(QStringLiteral("powerActions.") + powerActionName(action) + QStringLiteral("Local"));
}

// An action without a question gives nullopt, and the repeat then runs unasked. A shutdown takes
// its title from confirm.shutdownThisDevice; the warning below it is the same for all three
// actions.
std::optional<HistoryRepeatQuestion> localQuestion(const Translations& texts, PowerAction action) {
    const char* key = nullptr;
    switch (action) {
    case PowerAction::restart:
        key = "confirm.restartThisDevice";
        break;
    case PowerAction::shutdown:
        key = "confirm.shutdownThisDevice";
        break;
    case PowerAction::logout:
        key = "confirm.logoutThisDevice";
        break;
    default:
        return std::nullopt;
    }
    return HistoryRepeatQuestion{texts.text(QString::fromLatin1(key)),
                                 texts.text(QStringLiteral("confirm.interruptWarning"))};
}

// A pairing identifier alone is not enough: at least one address must remain after macAddressesOf.
bool canWakeOffline(const FavoriteDevice& favorite) {
    return favorite.pairId.has_value() && !macAddressesOf(favorite.macAddresses).isEmpty();
}

HistoryRepeatPlan planOutgoing(const Translations& texts, const HistoryRepeatInputs& in) {
    HistoryRepeatPlan plan;
    plan.action = in.entry.action;
    plan.successText = commandSentText(texts, plan.action, in.deviceLabel);
    const QString offline =
        texts.text(QStringLiteral("notifications.deviceOffline"), deviceArg(in.deviceLabel));
    // Without a favourite the repeat is refused as offline even when the device is seen nearby,
    // because a repeat goes to a paired device.
    if (!in.favorite) {
        plan.errorText = offline;
        return plan;
    }
    // Tested before the general online check, since a device that needs waking is usually not seen
    // online.
    if (plan.action == PowerAction::wake) {
        if (!in.onlineDevice && !canWakeOffline(*in.favorite)) {
            plan.errorText = offline;
            return plan;
        }
        plan.step = HistoryRepeatStep::wakeFavorite;
        plan.favorite = in.favorite;
        return plan;
    }
    if (!in.onlineDevice) {
        plan.errorText = offline;
        return plan;
    }
    // The runner dereferences the target in both steps chosen below, so it is set before either.
    plan.target = in.onlineDevice;
    // A favourite whose pairing never finished has no identifier to send with.
    plan.notPairedText = texts.text(QStringLiteral("historyTab.reasons.notPaired"));
    switch (plan.action) {
    case PowerAction::keepAwakeStop:
        plan.step = HistoryRepeatStep::stopRemoteKeepAwake;
        plan.notDoneText = texts.text(QStringLiteral("historyTab.reasons.invalidState"));
        break;
    // Seconds stay empty for the display actions, even if the entry has some.
    case PowerAction::displayOn:
    case PowerAction::displayOff:
        plan.step = HistoryRepeatStep::sendPowerCommand;
        break;
    default:
        plan.step = HistoryRepeatStep::sendPowerCommand;
        plan.seconds = in.entry.seconds;
        break;
    }
    return plan;
}

HistoryRepeatPlan planLocal(const Translations& texts, const HistoryRepeatInputs& in,
                            bool confirmPowerActions) {
    HistoryRepeatPlan plan;
    plan.action = in.entry.action;
    plan.successText = localActionDoneText(texts, plan.action);
    switch (plan.action) {
    // The step is still refuse here, so the runner just shows this error.
    case PowerAction::wake:
        plan.errorText = texts.text(QStringLiteral("historyTab.reasons.unsupported"));
        return plan;
    case PowerAction::keepAwakeStop:
        plan.step = HistoryRepeatStep::stopLocalKeepAwake;
        plan.notDoneText = texts.text(QStringLiteral("historyTab.reasons.invalidState"));
        return plan;
    case PowerAction::keepAwake:
        plan.step = HistoryRepeatStep::startLocalKeepAwake;
        // Only an absent length is replaced: no seconds gives 1800, while a stored 600 stays 600
        // and a stored 0 stays 0.
        plan.seconds = in.entry.seconds.value_or(kRepeatKeepAwakeDefaultSeconds);
        return plan;
    default:
        break;
    }
    plan.step = HistoryRepeatStep::runLocalAction;
    if (isGoingAway(plan.action)) {
        plan.prepareGoingAway = true;
        plan.seconds = in.entry.seconds;
    }
    // Even with the setting on, the question stays empty for actions such as sleep that
    // localQuestion does not list.
    if (confirmPowerActions) {
        plan.question = localQuestion(texts, plan.action);
    }
    return plan;
}

} // namespace

HistoryRepeatPlan planHistoryRepeat(const Translations& texts, const HistoryRepeatInputs& inputs,
                                    bool confirmPowerActions) {
    // Incoming entries take the local path too: a peer once asked this computer to act, and the
    // repeat acts here again without that peer.
    if (inputs.entry.direction == PowerHistoryDirection::outgoing) {
        return planOutgoing(texts, inputs);
    }
    return planLocal(texts, inputs, confirmPowerActions);
}

PowerHistoryEntry localRepeatRecord(const Translations& texts, const PowerHistoryEntry& repeated,
                                    const Device& thisDevice, PowerHistoryResult result,
                                    std::optional<QString> reason, std::optional<int> seconds) {
    PowerHistoryEntry record;
    record.action = repeated.action;
    record.direction = PowerHistoryDirection::local;
    record.result = result;
    record.alias = thisDeviceLabel(texts);
    record.deviceType = thisDevice.deviceType;
    record.ip = thisDevice.ip;
    // Presence decides, not the value, so a passed 0 wins over the entry's length. A keep-awake
    // entry without seconds is repeated with 1800, and passing that in makes the record show the
    // length used.
    record.seconds = seconds ? seconds : repeated.seconds;
    record.reason = std::move(reason);
    return record;
}

} // namespace tavrimex
