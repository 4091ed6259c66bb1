#pragma once

#include <QAbstractListModel>
#include <QStringList>

namespace tavrimex {

// A drop as the list view reports it names the slot the row was dropped in front of,
// counted before the row was taken out; moving a row down therefore reports one past its
// final place. This gives the final place. Both indexes must be valid slots (0..count for
// the drop, 0..count-1 for the row); anything else gives -1.
int finalReorderIndex(int oldIndex, int dropIndex, int count);

// The devices tab's reorderable rows: its own copy of the favourites' ids in the order
// shown, so a drop repaints at once, before the store has written the new order. The copy
// is taken again only when the screen passes a different list.
class ReorderListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { KeyRole = Qt::UserRole + 1 };
    Q_ENUM(Role)

    explicit ReorderListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QStringList& keys() const { return m_keys; }
    // The screen's list after a rebuild: an equal list keeps the copy (and any move the store
    // has not confirmed yet); a different one replaces it.
    void setKeys(const QStringList& keys);

    // A drop from the view. Moves the row in the copy and reports reordered(old, final);
    // a drop that changes nothing or names no valid slot does neither. True when moved.
    Q_INVOKABLE bool drop(int oldIndex, int dropIndex);

signals:
    // The row's final index, the form the favourites' move action takes.
    void reordered(int oldIndex, int newIndex);
    void countChanged();

private:
    QStringList m_keys;
    QStringList m_lastGiven;
};

} // namespace tavrimex
