#pragma once

// moc cannot parse the JSON library that the record headers pull in; it needs only the
// class declarations below, so it skips them.
#ifndef Q_MOC_RUN
#include "core/history/power_history_entry.h"
#include "core/records/device.h"
#include "ui/history/history_chips.h"
#endif

#include <QAbstractListModel>
#include <QList>
#include <QSet>

#include <memory>

namespace tavrimex {

class HistoryDateFormat;
class Translations;

// What the rows of the history list are read from: the history as its holder published it
// (a shared copy, not a deep one), the favourites for the device labels, and the language.
// A row's texts are made when the view asks for them, so the list holds no text of its own
// however long the history is.
struct HistoryRowSource {
    QList<PowerHistoryEntry> history;
    QList<FavoriteDevice> favorites;
    const Translations* texts = nullptr;
    std::shared_ptr<const HistoryDateFormat> dates;
    // The summary names the device only while all devices are shown.
    bool deviceInSummary = true;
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
    ~HistoryEntryListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The entry of a row (0 <= row < rowCount()).
    const PowerHistoryEntry& entryAt(int row) const;
    // The whole device label of a row.
    QString deviceLabelAt(int row) const;
    QStringList ids() const;
    bool containsId(const QString& id) const;

    // The rows are the entries of `source.history` at `visible` (in that order).
    void setRows(HistoryRowSource source, const QList<qsizetype>& visible, const QSet<QString>& selected);
    void setSelected(const QSet<QString>& ids);

private:
    struct Row {
        qsizetype entry = 0; // index into m_source.history
        bool selected = false;
    };

    HistoryRowSource m_source;
    QList<Row> m_rows;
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
