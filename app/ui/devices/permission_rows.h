#pragma once

#include "core/records/device.h"
#include "ui/icons/icon_names.h"

#include <QAbstractListModel>
#include <QString>
#include <QUrl>

#include <array>

namespace tavrimex {

// The seven rows of the allowed-actions dialog, in display order. Wake has no row: its bit
// is never changed there. The display and keep-awake rows each carry a pair of actions.
enum class PermissionRow { sleep, lock, display, restart, shutdown, logout, keepAwake };

inline constexpr std::array<PermissionRow, 7> kPermissionRows = {
    PermissionRow::sleep,    PermissionRow::lock,   PermissionRow::display,   PermissionRow::restart,
    PermissionRow::shutdown, PermissionRow::logout, PermissionRow::keepAwake,
};

// The mask bits a row sets or clears.
int permissionRowBits(PermissionRow row);
// Ticked only when every bit of the row is set (a pair with one half set is unticked).
bool isPermissionRowTicked(int mask, PermissionRow row);
int withPermissionRow(int mask, PermissionRow row, bool ticked);
// The row's name ("sleep", "keepAwake"), the catalogue key of its label and its glyph's file.
QString permissionRowKey(PermissionRow row);
QString permissionRowLabelKey(PermissionRow row);
QUrl permissionRowIcon(PermissionRow row);

// The allowed-actions dialog's state over one favourite: the name with its commit rule,
// the mask and the hidden flag. Only result() produces the edited device.
class AllowedActionsEdit {
public:
    explicit AllowedActionsEdit(FavoriteDevice device);

    const FavoriteDevice& device() const { return m_device; }
    int mask() const { return m_mask; }
    void setRowTicked(PermissionRow row, bool ticked) { m_mask = withPermissionRow(m_mask, row, ticked); }
    bool hidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }

    QString name() const { return m_name; }
    bool hasCustomName() const { return m_hasCustomName; }
    QString nameField() const { return m_nameField; }
    void setNameField(QString text) { m_nameField = std::move(text); }
    bool editingName() const { return m_editingName; }
    void startEditingName() { m_editingName = true; }
    // Blank (after trimming) restores the peer's own alias; anything else is kept exactly as
    // typed. OK commits without resetting the field.
    void commitName(bool resetField = true);
    // OK: commits an open name edit first.
    FavoriteDevice result();

private:
    FavoriteDevice m_device;
    int m_mask;
    bool m_hidden;
    bool m_hasCustomName;
    QString m_name;
    QString m_nameField;
    bool m_editingName = false;
};

// The dialog's permission rows as a list over an AllowedActionsEdit owned elsewhere.
class PermissionRows : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { RowRole = Qt::UserRole + 1, KeyRole, LabelKeyRole, IconSourceRole, TickedRole };
    Q_ENUM(Role)

    explicit PermissionRows(AllowedActionsEdit& edit, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void setTicked(int row, bool ticked);
    // The mask changed underneath (a new device): every row again.
    void refresh();

private:
    AllowedActionsEdit& m_edit;
};

} // namespace tavrimex
