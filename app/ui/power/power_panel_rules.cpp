/*
 * Decides, from a snapshot of facts about one device, which power actions are possible and how
 * each tile looks. actionTileFor ties the rules together: it settles the action a tap would
 * perform, checks whether that action is enabled, then picks label, icon, second line and reason.
 * The functions keep no changing state and take the current time as an argument, so a caller can
 * build several tiles that agree with each other.
 */
#include "ui/power/power_panel_rules.h"

#include "translations.h"

#include <algorithm>

namespace tavrimex {

bool remoteActionPermitted(const FavoriteDevice& favorite, PowerAction action) {
    if (action == PowerAction::wake) {
        return !macAddressesOf(favorite.macAddresses).isEmpty();
    }
    return isActionAllowed(favorite.remoteAllowedPowerActions, action);
}

bool isActionEnabled(const PanelFacts& facts, PowerAction action) {
    if (facts.isThisDevice) {
        // This computer cannot wake itself, and its permissions come from allowedPowerActions,
        // whereas a peer is judged by remoteAllowedPowerActions.
        return action != PowerAction::wake && isActionAllowed(facts.favorite.allowedPowerActions, action);
    }
    // A sleeping or switched-off peer can only be woken; an online one needs no waking.
    const bool wanted = action == PowerAction::wake ? !facts.online : facts.online;
    return wanted && remoteActionPermitted(facts.favorite, action);
}

bool isKeepAwakeStatusActive(const std::optional<RemoteKeepAwakeStatus>& status) {
    return status && status->active;
}

std::chrono::milliseconds keepAwakeRemaining(const std::optional<RemoteKeepAwakeStatus>& status,
                                             const QDateTime& now) {
    if (!status || !status->until) {
        return std::chrono::milliseconds(0);
    }
    // msecsTo turns negative once the end has passed: a status 5 seconds overdue gives -5000,
    // which is raised to 0.
    const qint64 ms = now.msecsTo(*status->until);
    return std::chrono::milliseconds(std::max<qint64>(ms, 0));
}

ActionIcon actionIcon(PowerAction action) {
    switch (action) {
    case PowerAction::wake:
        return {kIconFontMaterial, 0xF4BC};
    case PowerAction::sleep:
        return {kIconFontMaterial, 0xEECB};
    case PowerAction::lock:
        return {kIconFontMaterialDesign, 0xF0341};
    case PowerAction::displayOn:
        return {kIconFontMaterialDesign, 0xF0379};
    case PowerAction::displayOff:
        return {kIconFontMaterialDesign, 0xF0D90};
    case PowerAction::restart:
        return {kIconFontMaterialDesign, 0xF0709};
    case PowerAction::shutdown:
        return {kIconFontMaterial, 0xE4E3};
    case PowerAction::logout:
        return {kIconFontMaterial, 0xE3B3};
    case PowerAction::keepAwake:
        return {kIconFontMaterialDesign, 0xF06CA};
    case PowerAction::keepAwakeStop:
        return {kIconFontMaterialDesign, 0xF0FAB};
    }
    return {};
}

namespace {

QString actionLabel(const Translations& texts, PowerAction action) {
    // The catalogue key is built from powerActionName, so a name changed there needs its catalogue
    // entry changed too.
    return texts.text(QStringLiteral("powerTab.actions.") + powerActionName(action));
}

} // namespace

ActionTile actionTileFor(PowerAction action, const PanelFacts& facts, const Translations& texts,
                         const QDateTime& now) {
    ActionTile tile;
    tile.action = action;
    tile.displayToggle = action == PowerAction::displayOff;
    const bool keepAwakeTile = action == PowerAction::keepAwake;
    const bool active = isKeepAwakeStatusActive(facts.keepAwakeStatus);
    // Settled before the enabled check, so a running keep-awake is tested for permission to stop,
    // not to start.
    tile.effective = keepAwakeTile && active ? PowerAction::keepAwakeStop : action;
    tile.enabled = isActionEnabled(facts, tile.effective);

    // The optional itself is compared with false below: an empty one compares unequal and so falls
    // to "Display off", while !displayState would be true for exactly the unknown state.
    if (tile.displayToggle) {
        // An unknown state offers "Display off": the display is most likely on.
        const PowerAction shown =
            facts.displayState == false ? PowerAction::displayOn : PowerAction::displayOff;
        tile.shownDisplayAction = shown;
        tile.label = actionLabel(texts, shown);
        tile.icon = actionIcon(shown);
        tile.busy = facts.displayBusy;
    } else if (keepAwakeTile) {
        tile.label = active ? texts.text(u"common.stop") : actionLabel(texts, PowerAction::keepAwake);
        tile.icon = actionIcon(tile.effective);
        tile.busy = facts.keepAwakeBusy;
        if (active) {
            tile.subtitle = formatKeepAwakeRemaining(texts, keepAwakeRemaining(facts.keepAwakeStatus, now));
        }
    } else {
        tile.label = actionLabel(texts, action);
        tile.icon = actionIcon(action);
    }

    if (!tile.enabled) {
        const bool noMac =
            tile.effective == PowerAction::wake && macAddressesOf(facts.favorite.macAddresses).isEmpty();
        // Only an effective wake without a stored MAC address gets its own reason; other disabled
        // tiles show the general one.
        tile.disabledReason = texts.text(noMac ? u"powerTab.noMacAddress" : u"powerTab.notAllowed");
    }
    return tile;
}

// displayOn and keepAwakeStop have no entry of their own, because the displayOff and keepAwake
// tiles switch to them.
const std::vector<PowerAction>& onlineGridActions() {
    static const std::vector<PowerAction> actions = {
        PowerAction::sleep,    PowerAction::lock,   PowerAction::displayOff, PowerAction::restart,
        PowerAction::shutdown, PowerAction::logout, PowerAction::keepAwake};
    return actions;
}

} // namespace tavrimex
