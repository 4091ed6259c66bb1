#pragma once

// moc cannot parse the JSON library that the record headers pull in; it needs only the
// class declarations below, so it skips them.
#ifndef Q_MOC_RUN
#include "core/history/power_history_entry.h"
#include "ui/history/history_chips.h"
#include "ui/history/history_entry_view.h"
#endif

#include <QAbstractListModel>
#include <QList>

namespace tavrimex {

// One visible row of the history list.
struct HistoryRow {
    PowerHistoryEntry entry;
    HistoryEntryView view;
    // The whole label; the summary holds the cut one while all devices are shown.
    QString deviceLabel;
    // The badge's text.
    QString resultLabel;
    bool selected = false;
};

// The visible entries of the history page. Rows are matched by entry identifier across
// updates, so a new entry or a deletion arrives as an insert or a removal and the list
// keeps its scroll position, rather than a reset that sends the view back to the top.
class HistoryEntryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        SummaryRole,
        StatusRole,
        ResultRole,
        ResultLabelRole,
        ActionRole,
        IconFontRole,
        IconCodeRole,
        DeviceLabelRole,
        DeviceTypeRole,
        SelectedRole,
    };
    Q_ENUM(Role)

    // PowerHistoryResult's values, as the result role gives them to the views.
    enum class Result { Performed, Ignored, Failed };
    Q_ENUM(Result)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<HistoryRow>& rows() const { return m_rows; }
    void setRows(QList<HistoryRow> rows);
    void setSelected(const QSet<QString>& ids);

private:
    QList<HistoryRow> m_rows;
};

// The device chips of the history page (the "All" chip is a property of the view model).
class HistoryChipListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        LabelRole = Qt::UserRole + 1,
        FullLabelRole,
        FingerprintRole,
        DeviceTypeRole,
        SelectedRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<HistoryDeviceFilter>& chips() const { return m_chips; }
    int activeIndex() const { return m_active; }
    void setChips(QList<HistoryDeviceFilter> chips, int active);

private:
    QList<HistoryDeviceFilter> m_chips;
    int m_active = -1;
};

} // namespace tavrimex
