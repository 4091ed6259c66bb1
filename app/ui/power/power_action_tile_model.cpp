/*
 * Presents the power sheet's list of ActionTile values to QML as a flat list model. setTiles()
 * replaces the data and signals what changed; the view then reads it back through data() under the
 * names given by roleNames().
 */
#include "ui/power/power_action_tile_model.h"

namespace tavrimex {

// A flat list has no children, so a valid parent yields 0 rows.
int PowerActionTileModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_tiles.size());
}

QVariant PowerActionTileModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_tiles.size()) {
        return {};
    }
    const ActionTile& t = m_tiles[index.row()];
    switch (role) {
    case ActionRole:
        return powerActionIndex(t.action);
    case EffectiveActionRole:
        return powerActionIndex(t.effective);
    case DisplayToggleRole:
        return t.displayToggle;
    case LabelRole:
        return t.label;
    case IconSourceRole:
        return iconUrl(t.icon.font, char32_t(t.icon.codePoint));
    case EnabledRole:
        return t.enabled;
    case BusyRole:
        return t.busy;
    case SecondLineRole:
        // A missing line becomes an empty string to keep the role a string; HasSecondLineRole
        // tells the two apart.
        return t.secondLine().value_or(QString());
    case HasSecondLineRole:
        return t.secondLine().has_value();
    case ObjectNameRole:
        return QStringLiteral("powerAction_") + powerActionName(t.shownAction());
    default:
        return {};
    }
}

QHash<int, QByteArray> PowerActionTileModel::roleNames() const {
    return {{ActionRole, "action"},
            {EffectiveActionRole, "effectiveAction"},
            {DisplayToggleRole, "displayToggle"},
            {LabelRole, "label"},
            {IconSourceRole, "iconSource"},
            {EnabledRole, "enabled"},
            {BusyRole, "busy"},
            {SecondLineRole, "secondLine"},
            {HasSecondLineRole, "hasSecondLine"},
            {ObjectNameRole, "tileObjectName"}};
}

// A different count resets the model and rebuilds the view. With an equal count only rows that
// differ are signalled: one changed tile in six gives one dataChanged.
void PowerActionTileModel::setTiles(QList<ActionTile> tiles) {
    if (tiles.size() != m_tiles.size()) {
        beginResetModel();
        m_tiles = std::move(tiles);
        endResetModel();
        return;
    }
    for (int i = 0; i < tiles.size(); ++i) {
        if (!(tiles[i] == m_tiles[i])) {
            m_tiles[i] = tiles[i];
            // No role list is given, which tells views that all roles may have changed.
            emit dataChanged(index(i), index(i));
        }
    }
}

} // namespace tavrimex
