#pragma once

#include "core/favorites/favorite_actions.h"
#include "ui/shared/reorder_list_model.h"

namespace tavrimex {

// The devices list's rows: the favourites' ids in the order shown (a drop repaints it before
// the store confirms, see ReorderListModel), each with the favourite's name and device type
// as the store holds them now.
class FavoriteRowsModel : public ReorderListModel {
    Q_OBJECT

public:
    enum FavoriteRole { NameRole = KeyRole + 1, DeviceTypeRole };
    Q_ENUM(FavoriteRole)

    using ReorderListModel::ReorderListModel;

    // The stored favourites after a change: their ids as the list's keys (setKeys), and
    // every row's name and type read anew.
    void setFavorites(FavoriteList favorites);
    // The favourite's row in the store; -1 when none has that id.
    int storedRow(const QString& id) const;
    const FavoriteList& favorites() const { return m_favorites; }

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    FavoriteList m_favorites;
};

} // namespace tavrimex
