#include "ui/devices/favorite_rows_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tavrimex;

namespace {

FavoriteDevice favorite(const QString& id, const QString& alias, DeviceType type) {
    FavoriteDevice f;
    f.id = id;
    f.fingerprint = id + QStringLiteral("-fp");
    f.alias = alias;
    f.deviceType = type;
    return f;
}

// Each row as "key name type", in the order shown.
QStringList rows(const FavoriteRowsModel& model) {
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QModelIndex at = model.index(i);
        out << QStringLiteral("%1 %2 %3")
                   .arg(model.data(at, ReorderListModel::KeyRole).toString(),
                        model.data(at, FavoriteRowsModel::NameRole).toString())
                   .arg(model.data(at, FavoriteRowsModel::DeviceTypeRole).toInt());
    }
    return out;
}

} // namespace

// A row's name and type belong to its key, not its place: a drop the store has not confirmed
// yet moves them with the row, and a rename under the same ids reaches the rows shown.
TEST(FavoriteRowsModelTest, RowsCarryTheirFavouritesDataWhereverTheyAreShown) {
    FavoriteRowsModel model;
    const FavoriteDevice desk = favorite(QStringLiteral("a"), QStringLiteral("Desk"), DeviceType::linux);
    const FavoriteDevice phone = favorite(QStringLiteral("b"), QStringLiteral("Phone"), DeviceType::android);
    model.setFavorites({desk, phone});
    EXPECT_EQ(rows(model), (QStringList{QStringLiteral("a Desk %1").arg(int(DeviceType::linux)),
                                        QStringLiteral("b Phone %1").arg(int(DeviceType::android))}));
    EXPECT_EQ(model.roleNames().value(FavoriteRowsModel::NameRole), QByteArray("name"));
    EXPECT_EQ(model.roleNames().value(FavoriteRowsModel::DeviceTypeRole), QByteArray("deviceType"));
    EXPECT_EQ(model.roleNames().value(ReorderListModel::KeyRole), QByteArray("key"));

    // Dropped in front of slot 0: the copy moves, the store still holds the old order.
    ASSERT_TRUE(model.drop(1, 0));
    EXPECT_EQ(rows(model), (QStringList{QStringLiteral("b Phone %1").arg(int(DeviceType::android)),
                                        QStringLiteral("a Desk %1").arg(int(DeviceType::linux))}));
    EXPECT_EQ(model.storedRow(QStringLiteral("b")), 1);

    // A rename arrives before the store's new order: the same ids keep the moved copy.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    FavoriteDevice renamed = desk;
    renamed.editedAlias = QStringLiteral("Office");
    model.setFavorites({renamed, phone});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(rows(model), (QStringList{QStringLiteral("b Phone %1").arg(int(DeviceType::android)),
                                        QStringLiteral("a Office %1").arg(int(DeviceType::linux))}));
    EXPECT_EQ(model.storedRow(QStringLiteral("missing")), -1);
}
