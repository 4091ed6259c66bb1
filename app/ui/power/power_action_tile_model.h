#pragma once

#include "ui/power/power_panel_rules.h"

#include <QAbstractListModel>
#include <QList>

namespace tavrimex {

// The power sheet's tiles in grid order. Replacing the tiles with as many as before
// updates rows in place, so the grid keeps its delegates (and their running animations).
class PowerActionTileModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        ActionRole = Qt::UserRole + 1,
        EffectiveActionRole,
        DisplayToggleRole,
        LabelRole,
        // The glyph's file in the QML module (a URL).
        IconSourceRole,
        EnabledRole,
        BusyRole,
        // The subtitle when enabled, the disabled reason when not; empty: no second line.
        SecondLineRole,
        HasSecondLineRole,
        // "powerAction_" and the value name of what a tap does now (the display tile's
        // shown action, the keep-awake tile's stop while active), for tests and the
        // end-to-end clicks.
        ObjectNameRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<ActionTile>& tiles() const { return m_tiles; }
    void setTiles(QList<ActionTile> tiles);

private:
    QList<ActionTile> m_tiles;
};

} // namespace tavrimex
