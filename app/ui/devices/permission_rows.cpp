/*
 * Translates between the power action bit mask of a device and the rows of a dialog, and holds the
 * dialog's unsaved edits. The row functions are pure: one maps a row to its bits, and ticking and
 * testing both build on it. AllowedActionsEdit works on its own copy of the device and writes
 * name, mask and hidden flag into a new record only when asked for the result. PermissionRows
 * keeps no state besides a reference to that edit, which must outlive it, so ticks go straight
 * into the mask and are read back from it.
 */
#include "ui/devices/permission_rows.h"

namespace tavrimex {

int permissionRowBits(PermissionRow row) {
    switch (row) {
    case PermissionRow::sleep:
        return permissionBit(PowerAction::sleep);
    case PermissionRow::lock:
        return permissionBit(PowerAction::lock);
    case PermissionRow::display:
        return permissionBit(PowerAction::displayOn) | permissionBit(PowerAction::displayOff);
    case PermissionRow::restart:
        return permissionBit(PowerAction::restart);
    case PermissionRow::shutdown:
        return permissionBit(PowerAction::shutdown);
    case PermissionRow::logout:
        return permissionBit(PowerAction::logout);
    case PermissionRow::keepAwake:
        return permissionBit(PowerAction::keepAwake) | permissionBit(PowerAction::keepAwakeStop);
    }
    return 0;
}

bool isPermissionRowTicked(int mask, PermissionRow row) {
    const int bits = permissionRowBits(row);
    // Comparing with bits rather than with zero is what makes a pair need both halves: if a pair
    // had bits 2 and 4, a mask of 2 would give 2, not 6, and read as unticked.
    return (mask & bits) == bits;
}

int withPermissionRow(int mask, PermissionRow row, bool ticked) {
    const int bits = permissionRowBits(row);
    // Bits of other rows, and bits that belong to no row, pass through unchanged. With a pair of
    // bits 2 and 4, unticking it in mask 7 leaves 1.
    return ticked ? (mask | bits) : (mask & ~bits);
}

namespace {

// What a row shows: its name (the check box's objectName ends in it), its label's catalogue
// key and its glyph, the one the power tile of the same action has.
struct RowFacts {
    const char* key;
    const char* labelKey;
    QStringView iconFont;
    // Several glyphs lie above 0xFFFF, such as 0xF0341, and would not fit a single 16-bit QChar.
    char32_t icon;
};

RowFacts rowFacts(PermissionRow row) {
    switch (row) {
    case PermissionRow::sleep:
        return {"sleep", "powerTab.actions.sleep", kIconFontMaterial, 0xEECB};
    case PermissionRow::lock:
        return {"lock", "powerTab.actions.lock", kIconFontMaterialDesign, 0xF0341};
    case PermissionRow::display:
        return {"display", "powerTab.display", kIconFontMaterialDesign, 0xF0D90};
    case PermissionRow::restart:
        return {"restart", "powerTab.actions.restart", kIconFontMaterialDesign, 0xF0709};
    case PermissionRow::shutdown:
        return {"shutdown", "powerTab.actions.shutdown", kIconFontMaterial, 0xE4E3};
    case PermissionRow::logout:
        return {"logout", "powerTab.actions.logout", kIconFontMaterial, 0xE3B3};
    case PermissionRow::keepAwake:
        return {"keepAwake", "powerTab.actions.keepAwake", kIconFontMaterialDesign, 0xF06CA};
    }
    return {"", "", kIconFontMaterial, 0};
}

} // namespace

QString permissionRowKey(PermissionRow row) {
    return QString::fromLatin1(rowFacts(row).key);
}

QString permissionRowLabelKey(PermissionRow row) {
    return QString::fromLatin1(rowFacts(row).labelKey);
}

QUrl permissionRowIcon(PermissionRow row) {
    const RowFacts facts = rowFacts(row);
    return iconUrl(facts.iconFont, facts.icon);
}

// The parameter is moved from first, so the other members read m_device instead. This relies on
// m_device being declared before them, as members are initialised in declaration order.
AllowedActionsEdit::AllowedActionsEdit(FavoriteDevice device)
    : m_device(std::move(device)), m_mask(m_device.allowedPowerActions), m_hidden(m_device.hideDevice),
      m_hasCustomName(m_device.editedAlias.has_value()), m_name(m_device.displayName()), m_nameField(m_name) {
}

void AllowedActionsEdit::commitName(bool resetField) {
    // Trimming only decides whether the field is blank; a name with outer spaces is stored with
    // them.
    if (m_nameField.trimmed().isEmpty()) {
        m_hasCustomName = false;
        m_name = m_device.alias;
        if (resetField) {
            m_nameField = m_name;
        }
    } else {
        m_hasCustomName = true;
        m_name = m_nameField;
    }
    m_editingName = false;
}

// Not a pure getter: an open name edit is committed and ended here. Fields the dialog does not
// edit are carried over from the original device.
FavoriteDevice AllowedActionsEdit::result() {
    if (m_editingName) {
        commitName(false);
    }
    FavoriteDevice out = m_device;
    // No custom name is stored as an absent alias, not as a copy of the peer's alias, so the two
    // cases stay distinguishable.
    out.editedAlias = m_hasCustomName ? std::optional<QString>(m_name) : std::nullopt;
    out.allowedPowerActions = m_mask;
    out.hideDevice = m_hidden;
    return out;
}

PermissionRows::PermissionRows(AllowedActionsEdit& edit, QObject* parent)
    : QAbstractListModel(parent), m_edit(edit) {}

int PermissionRows::rowCount(const QModelIndex& parent) const {
    // The list is flat, and Qt expects a valid parent index to report no children.
    return parent.isValid() ? 0 : int(kPermissionRows.size());
}

QVariant PermissionRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) {
        return {};
    }
    const PermissionRow row = kPermissionRows[size_t(index.row())];
    switch (role) {
    case RowRole:
        return int(row);
    case KeyRole:
        return permissionRowKey(row);
    case LabelKeyRole:
        return permissionRowLabelKey(row);
    case IconSourceRole:
        return permissionRowIcon(row);
    case TickedRole:
        return isPermissionRowTicked(m_edit.mask(), row);
    default:
        return {};
    }
}

// QML delegates bind to these names, so renaming one here breaks the delegates that use it.
QHash<int, QByteArray> PermissionRows::roleNames() const {
    return {{RowRole, "row"},
            {KeyRole, "key"},
            {LabelKeyRole, "labelKey"},
            {IconSourceRole, "iconSource"},
            {TickedRole, "ticked"}};
}

void PermissionRows::setTicked(int row, bool ticked) {
    if (row < 0 || row >= rowCount()) {
        return;
    }
    m_edit.setRowTicked(kPermissionRows[size_t(row)], ticked);
    // Only the tick is announced, because the other roles depend on the row alone and not on the
    // mask.
    emit dataChanged(index(row), index(row), {TickedRole});
}

// The edit object sends no signals, so whoever changes its mask directly has to call this for the
// views to notice.
void PermissionRows::refresh() {
    emit dataChanged(index(0), index(rowCount() - 1), {TickedRole});
}

} // namespace tavrimex
