/*
 * Checks the rules behind the power sheet: which actions are enabled, how the remaining keep-awake
 * time is computed and written, what each tile shows and which glyph it draws. PanelFacts is the
 * common input; two helpers build it for a peer and for this computer, and tests change single
 * fields from there. Times are passed in, so no result depends on the real clock. The last test
 * goes through PowerActionTileModel, as the sheet does, and needs the icon directory at run time.
 */
#include "power_test_support.h"
#include "translations.h"
#include "ui/power/power_action_tile_model.h"
#include "ui/power/power_panel_rules.h"

#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include <gtest/gtest.h>

#include <limits>

using namespace tavrimex;
using namespace tavrimex::test;
using namespace std::chrono_literals;

namespace {

// A peer's permissions are read from remoteAllowedPowerActions. A missing MAC list and a list of
// empty texts are different inputs, and both must count as no address.
PanelFacts peerFacts(bool online, int remoteMask = kDefaultAllowedActions,
                     std::optional<QStringList> macs = std::nullopt) {
    PanelFacts f;
    f.favorite = favoriteOf(QStringLiteral("Peer"), DeviceType::windows, QStringLiteral("fp"));
    f.favorite.remoteAllowedPowerActions = remoteMask;
    f.favorite.macAddresses = std::move(macs);
    f.online = online;
    return f;
}

// This computer's permissions come from allowedPowerActions, another field than for a peer, and it
// always counts as online.
PanelFacts thisFacts(int allowedMask = kDefaultAllowedActions) {
    PanelFacts f;
    f.favorite = favoriteOf(QStringLiteral("This Device"), DeviceType::linux, QStringLiteral("own"), false);
    f.favorite.allowedPowerActions = allowedMask;
    f.isThisDevice = true;
    f.online = true;
    return f;
}

const QStringList kMac = {QStringLiteral("aa:bb:cc:dd:ee:ff")};

} // namespace

TEST(PowerPanelRulesTest, EnablementMatrix) {
    using A = PowerAction;
    // Clears one permission bit and keeps the rest, so the shutdown row can show that a missing
    // restart bit affects nothing else.
    const int noRestart = kDefaultAllowedActions & ~permissionBit(A::restart);
    struct Case {
        const char* name;
        PanelFacts facts;
        PowerAction action;
        bool enabled;
    };
    // Two rules meet here. A command needs an online device and its permission bit; wake needs an
    // offline peer with a MAC address and skips the mask, so it works even with mask 0. Mask 1023
    // sets the ten lowest bits, yet this computer still cannot wake itself.
    const std::vector<Case> cases = {
        {"online peer, allowed", peerFacts(true), A::sleep, true},
        {"online peer, keep-awake stop allowed", peerFacts(true), A::keepAwakeStop, true},
        {"online peer, bit missing", peerFacts(true, noRestart), A::restart, false},
        {"online peer, other bits unaffected", peerFacts(true, noRestart), A::shutdown, true},
        {"offline peer cannot take a command", peerFacts(false), A::lock, false},
        {"offline peer with a MAC wakes", peerFacts(false, kDefaultAllowedActions, kMac), A::wake, true},
        {"wake ignores the permission mask", peerFacts(false, 0, kMac), A::wake, true},
        {"offline peer without a MAC", peerFacts(false), A::wake, false},
        {"empty and blank MAC texts count as none", peerFacts(false, 0, QStringList{QString(), QString()}),
         A::wake, false},
        {"online peer is not woken", peerFacts(true, kDefaultAllowedActions, kMac), A::wake, false},
        {"this computer, any action of its mask", thisFacts(), A::shutdown, true},
        {"this computer never wakes itself", thisFacts(1023), A::wake, false},
        {"this computer, a bit cleared", thisFacts(kDefaultAllowedActions & ~permissionBit(A::lock)), A::lock,
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isActionEnabled(c.facts, c.action), c.enabled) << c.name;
    }
}

TEST(PowerPanelRulesTest, RemainingTimeTexts) {
    struct Case {
        std::chrono::milliseconds remaining;
        const char* text;
    };
    // 3725 s is 1 h, 2 min and 5 s, hence "1:02:05"; below an hour the hour part is dropped. Part
    // seconds are cut, not rounded, so 59999 ms gives "00:59". Negative times show as zero, and
    // anything above 24 hours, such as 90000 s, stays at "24:00:00", up to the largest count the
    // type can hold.
    for (const Case& c : {Case{3725s, "1:02:05"}, Case{59s, "00:59"}, Case{0s, "00:00"}, Case{-5s, "00:00"},
                          Case{3600s, "1:00:00"}, Case{3599s, "59:59"}, Case{307s, "05:07"},
                          Case{59999ms, "00:59"}, Case{86400s, "24:00:00"}, Case{90000s, "24:00:00"},
                          Case{std::chrono::milliseconds(std::numeric_limits<qint64>::max()), "24:00:00"}}) {
        EXPECT_EQ(formatKeepAwakeRemaining(c.remaining), QString::fromLatin1(c.text)) << c.remaining.count();
    }
}

TEST(PowerPanelRulesTest, RemainingIsZeroWithoutAFutureEnd) {
    // A fixed instant makes the differences below exact.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    EXPECT_EQ(keepAwakeRemaining(std::nullopt, now), 0ms);
    // Active without a known end gives zero, the same as no status at all, so zero alone does not
    // mean that keep-awake is off.
    EXPECT_EQ(keepAwakeRemaining(RemoteKeepAwakeStatus{true, std::nullopt}, now), 0ms);
    EXPECT_EQ(keepAwakeRemaining(RemoteKeepAwakeStatus{true, now.addSecs(-3)}, now), 0ms);
    EXPECT_EQ(keepAwakeRemaining(RemoteKeepAwakeStatus{true, now.addSecs(3725)}, now), 3725s);
}

TEST(PowerPanelRulesTest, TilesReflectTheDeviceState) {
    const Translations en;
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

    // The same facts are changed step by step through this test, so each block builds on the ones
    // before it; moving one changes what the later ones check.
    PanelFacts f = peerFacts(true, kDefaultAllowedActions & ~permissionBit(PowerAction::restart));
    ActionTile restart = actionTileFor(PowerAction::restart, f, en, now);
    EXPECT_FALSE(restart.enabled);
    EXPECT_EQ(restart.secondLine(), QStringLiteral("Not allowed"));

    // Unknown display state offers "Display off"; a display reported off offers "Display on".
    ActionTile display = actionTileFor(PowerAction::displayOff, f, en, now);
    EXPECT_TRUE(display.displayToggle);
    EXPECT_EQ(display.label, QStringLiteral("Display off"));
    EXPECT_EQ(display.icon, actionIcon(PowerAction::displayOff));
    f.displayState = false;
    display = actionTileFor(PowerAction::displayOff, f, en, now);
    EXPECT_EQ(display.label, QStringLiteral("Display on"));
    EXPECT_EQ(display.icon, actionIcon(PowerAction::displayOn));
    // Pins the glyph by value, because the line above would still pass if the icon table itself
    // changed.
    EXPECT_EQ(display.icon, (ActionIcon{kIconFontMaterialDesign, 0xF0379}));

    ActionTile keep = actionTileFor(PowerAction::keepAwake, f, en, now);
    EXPECT_EQ(keep.label, QStringLiteral("Keep awake"));
    EXPECT_EQ(keep.effective, PowerAction::keepAwake);
    EXPECT_FALSE(keep.secondLine());
    f.keepAwakeStatus = RemoteKeepAwakeStatus{true, now.addSecs(3725)};
    f.keepAwakeBusy = true;
    keep = actionTileFor(PowerAction::keepAwake, f, en, now);
    EXPECT_EQ(keep.label, QStringLiteral("Stop"));
    // The tile keeps its identity while what a tap does changes: action stays keepAwake and
    // effective becomes keepAwakeStop. Label, icon and permission follow the effective action.
    EXPECT_EQ(keep.action, PowerAction::keepAwake);
    EXPECT_EQ(keep.effective, PowerAction::keepAwakeStop);
    EXPECT_EQ(keep.icon, actionIcon(PowerAction::keepAwakeStop));
    EXPECT_EQ(keep.secondLine(), QStringLiteral("1:02:05"));
    EXPECT_TRUE(keep.busy);

    // Keep-awake stop not allowed while active: the tile is disabled for that reason.
    f.favorite.remoteAllowedPowerActions &= ~permissionBit(PowerAction::keepAwakeStop);
    // Only the stop bit was cleared, so the tile is disabled through its effective action. The
    // reason also takes the place of the remaining time on the second line.
    keep = actionTileFor(PowerAction::keepAwake, f, en, now);
    EXPECT_FALSE(keep.enabled);
    EXPECT_EQ(keep.secondLine(), QStringLiteral("Not allowed"));

    ActionTile wake = actionTileFor(PowerAction::wake, peerFacts(false), en, now);
    EXPECT_FALSE(wake.enabled);
    EXPECT_EQ(wake.secondLine(), QStringLiteral("No MAC address"));
    EXPECT_EQ(wake.label, QStringLiteral("Wake"));
    // Mask 0 leaves no permission at all, yet with a MAC address the wake tile is enabled and has
    // no reason to show.
    wake = actionTileFor(PowerAction::wake, peerFacts(false, 0, kMac), en, now);
    EXPECT_TRUE(wake.enabled);
    EXPECT_FALSE(wake.secondLine());
}

// The sheet draws each tile's glyph from the tile model alone: every action has one that the
// QML module bundles, the stop tile its own.
TEST(PowerPanelRulesTest, EachTileGivesABundledGlyph) {
    QList<ActionTile> tiles;
    // Tiles are added in the order of kAllPowerActions, which lets the loop below name row i by
    // the action at index i.
    for (const PowerAction action : kAllPowerActions) {
        ActionTile tile;
        tile.action = tile.effective = action;
        tile.icon = actionIcon(action);
        tiles << tile;
    }
    PowerActionTileModel model;
    model.setTiles(tiles);
    // QML reaches the role by this name at run time, so a renamed role would not fail the build,
    // only this check.
    EXPECT_EQ(model.roleNames().value(PowerActionTileModel::IconSourceRole), "iconSource");
    QSet<QUrl> icons;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QUrl icon = model.data(model.index(i), PowerActionTileModel::IconSourceRole).toUrl();
        const std::string action = powerActionName(kAllPowerActions[size_t(i)]).toStdString();
        // A role without data gives an empty URL, whose scheme fails here before a file name is
        // taken from it.
        ASSERT_EQ(icon.scheme(), QStringLiteral("qrc")) << action;
        // Section -1 is the part after the last slash, the bare file name.
        const QString file = icon.path().section(QLatin1Char('/'), -1);
        // The file is looked up on disk in TAVRIMEX_ICONS_DIR, which the build has to define as a
        // string literal.
        EXPECT_TRUE(QFileInfo::exists(QStringLiteral(TAVRIMEX_ICONS_DIR "/") + file))
            << action << ": " << file.toStdString();
        icons.insert(icon);
    }
    // A set drops duplicates, so its size equals the number of actions only if no two of them
    // share a glyph.
    EXPECT_EQ(icons.size(), qsizetype(kAllPowerActions.size())) << "one glyph per action";
}
