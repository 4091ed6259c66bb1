#pragma once

#include "core/history/power_history_notifier.h"
#include "core/records/device.h"

#include <QString>

#include <optional>

namespace tavrimex {

class Translations;

// What the page knows about an entry when the user repeats it.
struct HistoryRepeatInputs {
    PowerHistoryEntry entry;
    // Whole, never cut.
    QString deviceLabel;
    // The favourite with the entry's fingerprint.
    std::optional<FavoriteDevice> favorite;
    // The nearby device with the entry's fingerprint (seen online).
    std::optional<Device> onlineDevice;
};

// The one thing a repeat does.
enum class HistoryRepeatStep {
    // Nothing runs; error toast `errorText`, result false.
    refuse,
    // sendPowerCommand(action, target, confirmed false, seconds); nothing sent (no pairing
    // identifier): error toast `notPairedText`.
    sendPowerCommand,
    // stopRemoteKeepAwake(target); nothing running: error toast `notDoneText`; nothing
    // sent: `notPairedText`.
    stopRemoteKeepAwake,
    // wakeFavorite(favorite).
    wakeFavorite,
    // executeLocalPowerAction(action, seconds), then the local record. For sleep, restart,
    // shutdown and logout first stopKeepAwakeBeforePowerAction and sendExitAnnouncement.
    runLocalAction,
    // startKeepAwake(seconds), then the local record with those seconds.
    startLocalKeepAwake,
    // stopKeepAwake(); was running: record performed; was not: record ignored with reason
    // "invalid-state" and error toast `notDoneText`.
    stopLocalKeepAwake,
};

// A question asked before the step runs; anything but yes ends the repeat with nothing done.
struct HistoryRepeatQuestion {
    QString title;
    QString message;

    bool operator==(const HistoryRepeatQuestion&) const = default;
};

struct HistoryRepeatPlan {
    HistoryRepeatStep step = HistoryRepeatStep::refuse;
    PowerAction action = PowerAction::wake;
    std::optional<int> seconds;
    std::optional<Device> target;
    std::optional<FavoriteDevice> favorite;
    std::optional<HistoryRepeatQuestion> question;
    // Before the step: stop a running keep-awake and announce the exit (going-away actions
    // on this computer).
    bool prepareGoingAway = false;
    // Info toast when the step succeeded.
    QString successText;
    // Error toast of `refuse`.
    QString errorText;
    // Error toast of a keep-awake stop that found nothing running.
    QString notDoneText;
    // Error toast of a peer command that was not sent: the favourite's pairing never gave
    // it an identifier to send with.
    QString notPairedText;
};

// A local keep-awake repeat of an entry without seconds keeps awake this long.
inline constexpr int kRepeatKeepAwakeDefaultSeconds = 1800;

// Decides how an entry is repeated. Outgoing entries go again to the same paired device,
// which must be seen online, except a wake: that goes to the stored MAC addresses, so it is
// sent while the device is offline too as long as it is still paired and has one. Incoming
// and local entries run on this computer; restart, shutdown and logout ask the power
// panel's question first when `confirmPowerActions` is on, because a repeat interrupts
// this computer as much as the panel does. A peer request always carries confirmed false.
HistoryRepeatPlan planHistoryRepeat(const Translations& texts, const HistoryRepeatInputs& inputs,
                                    bool confirmPowerActions);

// The history record of a repeat run on this computer: the repeated action as a local
// entry of "This Device" with this computer's type and address, the given seconds or
// else the entry's, no fingerprint, no status code.
PowerHistoryEntry localRepeatRecord(const Translations& texts, const PowerHistoryEntry& repeated,
                                    const Device& thisDevice,
                                    PowerHistoryResult result = PowerHistoryResult::performed,
                                    std::optional<QString> reason = std::nullopt,
                                    std::optional<int> seconds = std::nullopt);

} // namespace tavrimex
