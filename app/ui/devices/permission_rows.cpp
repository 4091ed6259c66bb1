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
    return (mask & bits) == bits;
}

int withPermissionRow(int mask, PermissionRow row, bool ticked) {
    const int bits = permissionRowBits(row);
    return ticked ? (mask | bits) : (mask & ~bits);
}

QString permissionRowLabelKey(PermissionRow row) {
    switch (row) {
    case PermissionRow::sleep:
        return QStringLiteral("powerTab.actions.sleep");
    case PermissionRow::lock:
        return QStringLiteral("powerTab.actions.lock");
    case PermissionRow::display:
        return QStringLiteral("powerTab.display");
    case PermissionRow::restart:
        return QStringLiteral("powerTab.actions.restart");
    case PermissionRow::shutdown:
        return QStringLiteral("powerTab.actions.shutdown");
    case PermissionRow::logout:
        return QStringLiteral("powerTab.actions.logout");
    case PermissionRow::keepAwake:
        return QStringLiteral("powerTab.actions.keepAwake");
    }
    return {};
}

AllowedActionsEdit::AllowedActionsEdit(FavoriteDevice device)
    : m_device(std::move(device)), m_mask(m_device.allowedPowerActions), m_hidden(m_device.hideDevice),
      m_hasCustomName(m_device.editedAlias.has_value()), m_name(m_device.displayName()), m_nameField(m_name) {
}

void AllowedActionsEdit::commitName(bool resetField) {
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

FavoriteDevice AllowedActionsEdit::result() {
    if (m_editingName) {
        commitName(false);
    }
    FavoriteDevice out = m_device;
    out.editedAlias = m_hasCustomName ? std::optional<QString>(m_name) : std::nullopt;
    out.allowedPowerActions = m_mask;
    out.hideDevice = m_hidden;
    return out;
}

PermissionRows::PermissionRows(AllowedActionsEdit& edit, QObject* parent)
    : QAbstractListModel(parent), m_edit(edit) {}

int PermissionRows::rowCount(const QModelIndex& parent) const {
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
    case LabelKeyRole:
        return permissionRowLabelKey(row);
    case TickedRole:
        return isPermissionRowTicked(m_edit.mask(), row);
    default:
        return {};
    }
}

QHash<int, QByteArray> PermissionRows::roleNames() const {
    return {{RowRole, "row"}, {LabelKeyRole, "labelKey"}, {TickedRole, "ticked"}};
}

void PermissionRows::setTicked(int row, bool ticked) {
    if (row < 0 || row >= rowCount()) {
        return;
    }
    m_edit.setRowTicked(kPermissionRows[size_t(row)], ticked);
    emit dataChanged(index(row), index(row), {TickedRole});
}

void PermissionRows::refresh() {
    emit dataChanged(index(0), index(rowCount() - 1), {TickedRole});
}

} // namespace tavrimex
