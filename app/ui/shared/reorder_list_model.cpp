/*
 * Keeps keys in display order so that a view can rearrange them at once. setKeys() resets the rows
 * from outside, while drop() moves one row and announces it through reordered(). The list last
 * given is kept apart from the rows shown, and the two differ after a drop.
 */
#include "ui/shared/reorder_list_model.h"

namespace tavrimex {

int finalReorderIndex(int oldIndex, int dropIndex, int count) {
    if (oldIndex < 0 || oldIndex >= count || dropIndex < 0 || dropIndex > count) {
        return -1;
    }
    // Row 0 dropped at slot 3 ends at 2, since taking it out shifts the rows after it; row 3
    // dropped at slot 1 ends at 1.
    return oldIndex < dropIndex ? dropIndex - 1 : dropIndex;
}

ReorderListModel::ReorderListModel(QObject* parent) : QAbstractListModel(parent) {}

int ReorderListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_keys.size());
}

QVariant ReorderListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_keys.size() || role != KeyRole) {
        return {};
    }
    return m_keys.at(index.row());
}

QHash<int, QByteArray> ReorderListModel::roleNames() const {
    return {{KeyRole, "key"}};
}

void ReorderListModel::setKeys(const QStringList& keys) {
    if (keys == m_lastGiven) {
        return;
    }
    const bool countChanges = keys.size() != m_keys.size();
    beginResetModel();
    m_lastGiven = keys;
    m_keys = keys;
    endResetModel();
    if (countChanges) {
        emit countChanged();
    }
}

bool ReorderListModel::drop(int oldIndex, int dropIndex) {
    const int target = finalReorderIndex(oldIndex, dropIndex, int(m_keys.size()));
    // Slots oldIndex and oldIndex + 1 both leave the row in place; beginMoveRows refuses them, so
    // they must return here.
    if (target < 0 || target == oldIndex) {
        return false;
    }
    // beginMoveRows takes the destination in the same before-removal form as the drop.
    beginMoveRows(QModelIndex(), oldIndex, oldIndex, QModelIndex(), dropIndex);
    m_keys.move(oldIndex, target);
    endMoveRows();
    emit reordered(oldIndex, target);
    return true;
}

} // namespace tavrimex
