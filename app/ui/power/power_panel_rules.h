#pragma once

#include "core/records/device.h"
#include "core/records/power_action.h"
#include "i18n/duration_format.h"
#include "network/client/api_client.h"
#include "ui/icons/icon_names.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

namespace tavrimex {

class Translations;

// The longest keep-awake a peer accepts; a countdown never shows more.
inline constexpr std::int64_t kMaxKeepAwakeCountdownSeconds = 86400;

// What the power sheet's rules read about its device at one moment.
struct PanelFacts {
    FavoriteDevice favorite;
    bool isThisDevice = false;
    // A paired device is online while the registry lists it; this computer always is.
    bool online = false;
    std::optional<bool> displayState;
    std::optional<RemoteKeepAwakeStatus> keepAwakeStatus;
    bool displayBusy = false;
    bool keepAwakeBusy = false;
};

// wake: a stored MAC address; others: the peer's permission bit.
bool remoteActionPermitted(const FavoriteDevice& favorite, PowerAction action);
bool isActionEnabled(const PanelFacts& facts, PowerAction action);
bool isKeepAwakeStatusActive(const std::optional<RemoteKeepAwakeStatus>& status);

// Until `until`; zero when there is none or it has passed.
std::chrono::milliseconds keepAwakeRemaining(const std::optional<RemoteKeepAwakeStatus>& status,
                                             const QDateTime& now);
// formatKeepAwakeRemaining ("05:07" below an hour, else "1:02:03") is the catalogue's, from
// i18n/duration_format.h: a second definition here broke the link of any program that used
// both.

// An action's glyph: its icon font (kIconFontMaterial or kIconFontMaterialDesign, see
// ui/icons/icon_names.h) and code point.
struct ActionIcon {
    QStringView font = kIconFontMaterial;
    int codePoint = 0;
    bool operator==(const ActionIcon&) const = default;
};
ActionIcon actionIcon(PowerAction action);

// One tile of the sheet as the view draws it.
struct ActionTile {
    // What the tile stands for; a tap passes this (the keep-awake tile always keepAwake).
    PowerAction action = PowerAction::sleep;
    // What it does now: keepAwakeStop for the keep-awake tile while active.
    PowerAction effective = PowerAction::sleep;
    bool displayToggle = false;
    QString label;
    ActionIcon icon;
    bool enabled = false;
    bool busy = false;
    std::optional<QString> subtitle;
    std::optional<QString> disabledReason;

    // The tile's second line: the subtitle when enabled, the reason when not.
    std::optional<QString> secondLine() const { return enabled ? subtitle : disabledReason; }
    // What the tile offers now: the display tile's shown action, else the effective one.
    PowerAction shownAction() const { return displayToggle ? shownDisplayAction : effective; }
    PowerAction shownDisplayAction = PowerAction::displayOff;
    bool operator==(const ActionTile&) const = default;
};

ActionTile actionTileFor(PowerAction action, const PanelFacts& facts, const Translations& texts,
                         const QDateTime& now);

// The online grid's actions in order; offline a paired device offers only wake.
const std::vector<PowerAction>& onlineGridActions();

} // namespace tavrimex
