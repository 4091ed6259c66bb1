/*
 * Keeps two orders apart: the keys in the order shown, held by the base class, and the favourites
 * as stored, from which names and types are looked up by id.
 */
#include "ui/devices/favorite_rows_model.h"

namespace tavrimex {

void FavoriteRowsModel::setFavorites(FavoriteList favorites) {
    // Replaced before setKeys, so rows read while the keys change already find the new favourites.
    m_favorites = std::move(favorites);
    QStringList ids;
    for (const FavoriteDevice& f : m_favorites) {
        ids.push_back(f.id);
    }
    setKeys(ids);
    // An equal list of ids keeps the rows, while a name or a type may have changed.
    if (rowCount() > 0) {
        emit dataChanged(index(0), index(rowCount() - 1), {NameRole, DeviceTypeRole});
    }
}

int FavoriteRowsModel::storedRow(const QString& id) const {
    for (qsizetype i = 0; i < m_favorites.size(); ++i) {
        if (m_favorites[i].id == id) {
            return int(i);
        }
    }
    return -1;
}

QVariant FavoriteRowsModel::data(const QModelIndex& index, int role) const {
    if (role != NameRole && role != DeviceTypeRole) {
        return ReorderListModel::data(index, role);
    }
    if (!index.isValid() || index.row() >= keys().size()) {
        return {};
    }
    // The shown and stored orders differ after a drop: with keys b, a over stored a, b, row 0 is
    // key b and reads stored row 1.
    const int row = storedRow(keys().at(index.row()));
    if (row < 0) {
        return {};
    }
    const FavoriteDevice& f = m_favorites.at(row);
    return role == NameRole ? QVariant(f.displayName()) : QVariant(int(f.deviceType));
}

QHash<int, QByteArray> FavoriteRowsModel::roleNames() const {
    QHash<int, QByteArray> names = ReorderListModel::roleNames();
    names.insert(NameRole, "name");
    names.insert(DeviceTypeRole, "deviceType");
    return names;
}

} // namespace tavrimex
