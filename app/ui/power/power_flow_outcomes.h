#pragma once

#include "core/records/device.h"
#include "core/records/power_action.h"
#include "network/client/api_client.h"

#include <QString>
#include <QVariantMap>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavrimex {

class Translations;

// A peer that answered 401 is offered pairing again this long after its sheet closed, so
// the confirmation does not open over the closing sheet.
inline constexpr std::chrono::milliseconds kPairAgainDelay{2000};
// Keep-awake on this computer without a chosen duration.
inline constexpr std::int64_t kDefaultLocalKeepAwakeSeconds = 1800;

// How one tap on the power sheet ended.
enum class FlowOutcome {
    success,
    // Keep-awake stop, but nothing was active.
    nothingToStop,
    failure,
    // The peer answered 401: it no longer knows this installation.
    peerUnpaired,
    // A confirmation or the duration dialog was declined or dismissed.
    declined,
    // The action stopped being possible while a dialog was open, or the peer went offline.
    noLongerPossible,
};

enum class FlowToastKind { none, info, error };

// A toast by catalogue key with its placeholders; an empty key shows `literal` as it is
// (an error's own text, which is no catalogue text).
struct FlowToast {
    FlowToastKind kind = FlowToastKind::none;
    QString key;
    QVariantMap args;
    QString literal;

    QString text(const Translations& texts) const;
    bool operator==(const FlowToast&) const = default;
};

// `name` is the target's display name; for this computer its "This Device" label.
FlowToast successToast(PowerAction action, bool isThisDevice, const QString& name);
FlowToast nothingToStopToast();
// This computer: the error's text; a peer: its name, ": " and the error's text.
FlowToast failureToast(bool isThisDevice, const QString& name, const QString& errorText);
FlowToast unpairedToast(const FavoriteDevice& favorite);

// Restart, shutdown and logout ask first while the setting is on; nothing else ever does.
bool needsConfirmation(PowerAction action, bool confirmPowerActions);
QString confirmPowerActionText(PowerAction action, const QString& name, bool isPeer,
                               const Translations& texts);

// The keep-awake button stops a running keep-awake, else asks for a duration. The fresh
// status decides; when it could not be read, the sheet's last known state does.
enum class KeepAwakeTap { stop, askDuration };
KeepAwakeTap keepAwakeTapDecision(const std::optional<RemoteKeepAwakeStatus>& fetched, bool wasActive);

// The display button: the opposite of the known state; an unknown state counts as on.
struct DisplayToggle {
    bool target = false;
    PowerAction action = PowerAction::displayOff;
    bool operator==(const DisplayToggle&) const = default;
};
DisplayToggle displayToggleFor(std::optional<bool> displayState);

// The steps of an action on this computer, in their binding order: a going-away action
// first ends keep-awake and announces the exit, so neither is lost when the host acts.
enum class LocalStep { stopKeepAwake, announceExit, execute, record };
std::vector<LocalStep> localActionSteps(PowerAction action);

} // namespace tavrimex
