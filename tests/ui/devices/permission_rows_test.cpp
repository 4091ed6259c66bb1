/*
 * Checks the view model that edits a device's allowed actions, where an integer mask is shown as
 * seven rows with ticks, next to a name and a hidden flag. A device goes in, the rows are read
 * through model roles and changed with setTicked, and ok() hands back the edited device. The
 * display and keep-awake rows each stand for two bits, and a pair with one half set shows as
 * unticked. Wake has a bit but no row, so the rows must leave it as it was.
 */
#include "ui/devices/allowed_actions_view_model.h"

#include <QFileInfo>
#include <QSet>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

using namespace tavrimex;

namespace {

// No edited name is set, so the dialog starts from the alias "Laptop" unless a test adds one.
FavoriteDevice deviceWithMask(int mask) {
    FavoriteDevice d;
    d.id = QStringLiteral("id");
    d.fingerprint = QStringLiteral("fp");
    d.alias = QStringLiteral("Laptop");
    d.allowedPowerActions = mask;
    return d;
}

QList<bool> ticks(const PermissionRows& rows) {
    QList<bool> out;
    for (int i = 0; i < rows.rowCount(); ++i) {
        out << rows.data(rows.index(i), PermissionRows::TickedRole).toBool();
    }
    return out;
}

} // namespace

TEST(PermissionRowsTest, RowsFollowTheMaskBothWays) {
    // The default mask with one half of the display pair removed; ticking the row later brings it
    // back to 1022.
    const int displayOnOnly = kDefaultAllowedActions & ~permissionBit(PowerAction::displayOff);
    struct Case {
        const char* name;
        int mask;
        QList<bool> ticked; // sleep, lock, display, restart, shutdown, logout, keep awake
    };
    // The seven rows cover nine bits, five single ones and two pairs. Together they make 1022,
    // which is 1023 without wake's 1.
    const std::vector<Case> cases = {
        {"default", 1022, {true, true, true, true, true, true, true}},
        {"nothing", 0, {false, false, false, false, false, false, false}},
        {"wake only", 1, {false, false, false, false, false, false, false}},
        {"display on only", displayOnOnly, {true, true, false, true, true, true, true}},
        {"keep-awake stop only",
         permissionBit(PowerAction::keepAwakeStop),
         {false, false, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        AllowedActionsViewModel vm(deviceWithMask(c.mask));
        EXPECT_EQ(ticks(vm.permissionRows()), c.ticked) << c.name;
        // The mask cannot be rebuilt from the ticks: "wake only" shows no tick at all, yet 1 has
        // to come back and not 0.
        EXPECT_EQ(vm.ok().allowedPowerActions, c.mask) << c.name << ": OK without changes keeps the mask";
    }

    AllowedActionsViewModel vm(deviceWithMask(1022));
    QSignalSpy maskChanged(&vm, &AllowedActionsViewModel::maskChanged);
    // 1022 - 254 = 768, which is 256 + 512: one untick clears both keep-awake bits and still
    // signals a single change.
    vm.permissionRows().setTicked(int(PermissionRow::keepAwake), false);
    EXPECT_EQ(vm.mask(), 254) << "keep awake and keep-awake stop leave together";
    EXPECT_EQ(maskChanged.size(), 1);

    AllowedActionsViewModel half(deviceWithMask(displayOnOnly));
    half.permissionRows().setTicked(int(PermissionRow::display), true);
    EXPECT_EQ(half.mask(), 1022) << "ticking the display row sets both halves";

    // Wake is never touched by the rows.
    AllowedActionsViewModel wake(deviceWithMask(1023));
    // Unticking all seven rows takes 1022 away from 1023 and leaves 1.
    for (int row = 0; row < 7; ++row) {
        wake.permissionRows().setTicked(row, false);
    }
    EXPECT_EQ(wake.mask(), 1);
    wake.permissionRows().setTicked(99, true); // out of range: nothing
    EXPECT_EQ(wake.mask(), 1);
}

TEST(PermissionRowsTest, NameCommitRules) {
    FavoriteDevice named = deviceWithMask(1022);
    named.editedAlias = QStringLiteral("Work");
    {
        // Blank restores the alias and clears the edited name.
        AllowedActionsViewModel vm(named);
        // An edited name takes precedence over the alias.
        EXPECT_EQ(vm.name(), "Work");
        vm.startEditingName();
        vm.setNameField(QStringLiteral("   "));
        vm.commitName();
        EXPECT_EQ(vm.name(), "Laptop");
        EXPECT_EQ(vm.nameField(), "Laptop");
        EXPECT_FALSE(vm.editingName());
        // The edited name is absent here, not an empty string, so the alias shows through.
        EXPECT_EQ(vm.ok().editedAlias, std::nullopt);
    }
    {
        // Blanks around a name are kept.
        AllowedActionsViewModel vm(deviceWithMask(1022));
        vm.startEditingName();
        vm.setNameField(QStringLiteral("  Desk  "));
        vm.commitName();
        // Blanks matter only in deciding whether a name is empty; the text itself is stored
        // untrimmed.
        EXPECT_EQ(vm.ok().editedAlias, "  Desk  ");
    }
    {
        // OK while the field is open takes the typed name without the confirm button.
        AllowedActionsViewModel vm(deviceWithMask(1022));
        QSignalSpy accepted(&vm, &AllowedActionsViewModel::accepted);
        vm.startEditingName();
        vm.setNameField(QStringLiteral("Den"));
        vm.setHidden(true);
        // Commits the open field itself, so the typed name is in the result although commitName
        // was not called.
        const FavoriteDevice result = vm.ok();
        EXPECT_EQ(result.editedAlias, "Den");
        EXPECT_TRUE(result.hideDevice);
        EXPECT_EQ(result.fingerprint, "fp");
        EXPECT_EQ(accepted.size(), 1);
    }
}

// The dialog names its check boxes and draws its glyphs from the rows alone: each row has its
// own name and a glyph the QML module bundles.
TEST(PermissionRowsTest, EachRowNamesItselfAndABundledGlyph) {
    AllowedActionsViewModel vm(deviceWithMask(1022));
    const PermissionRows& rows = vm.permissionRows();
    const QHash<int, QByteArray> roles = rows.roleNames();
    EXPECT_EQ(roles.value(PermissionRows::KeyRole), "key");
    EXPECT_EQ(roles.value(PermissionRows::IconSourceRole), "iconSource");
    QStringList keys;
    QSet<QUrl> icons;
    for (int i = 0; i < rows.rowCount(); ++i) {
        keys << rows.data(rows.index(i), PermissionRows::KeyRole).toString();
        const QUrl icon = rows.data(rows.index(i), PermissionRows::IconSourceRole).toUrl();
        ASSERT_EQ(icon.scheme(), QStringLiteral("qrc")) << keys.last().toStdString();
        // Takes the part after the last slash, so a path a/b/c gives c, which is then looked up in
        // the icon directory set at build time.
        const QString file = icon.path().section(QLatin1Char('/'), -1);
        EXPECT_TRUE(QFileInfo::exists(QStringLiteral(TAVRIMEX_ICONS_DIR "/") + file))
            << keys.last().toStdString() << ": " << file.toStdString();
        icons.insert(icon);
    }
    // The order counts too: it is the order of the tick columns in the mask test above.
    EXPECT_EQ(keys, (QStringList{"sleep", "lock", "display", "restart", "shutdown", "logout", "keepAwake"}));
    // The set drops duplicates, so two rows sharing a glyph would make it smaller than the row
    // count.
    EXPECT_EQ(icons.size(), rows.rowCount()) << "one glyph per row";
}
