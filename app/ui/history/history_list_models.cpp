#include "ui/history/history_list_models.h"

#include <QSet>

namespace tavrimex {

static_assert(int(HistoryEntryListModel::Result::Performed) == int(PowerHistoryResult::performed) &&
              int(HistoryEntryListModel::Result::Ignored) == int(PowerHistoryResult::ignored) &&
              int(HistoryEntryListModel::Result::Failed) == int(PowerHistoryResult::failed));

namespace {

QStringList idsOf(const QList<HistoryRow>& rows) {
    QStringList ids;
    ids.reserve(rows.size());
    for (const HistoryRow& r : rows) {
        ids.push_back(r.entry.id);
    }
    return ids;
}

// True when the identifiers both lists share stand in the same order in both, which holds
// for every change the history makes (new entries in front, removals, a narrower filter).
bool sameOrderOfCommon(const QStringList& before, const QStringList& after) {
    const QSet<QString> inAfter(after.cbegin(), after.cend());
    const QSet<QString> inBefore(before.cbegin(), before.cend());
    QStringList a;
    QStringList b;
    for (const QString& id : before) {
        if (inAfter.contains(id)) {
            a.push_back(id);
        }
    }
    for (const QString& id : after) {
        if (inBefore.contains(id)) {
            b.push_back(id);
        }
    }
    return a == b && inBefore.size() == before.size() && inAfter.size() == after.size();
}

} // namespace

int HistoryEntryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant HistoryEntryListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size()) {
        return {};
    }
    const HistoryRow& r = m_rows[index.row()];
    switch (role) {
    case IdRole:
        return r.entry.id;
    case TitleRole:
        return r.view.title;
    case SummaryRole:
        return r.view.summary;
    case StatusRole:
        return r.view.details.isEmpty() ? QString() : r.view.details.last().text;
    case ResultRole:
        return int(r.view.result);
    case ResultLabelRole:
        return r.resultLabel;
    case ActionRole:
        return int(r.view.action);
    case IconFontRole:
        return historyActionIcon(r.view.action).font;
    case IconCodeRole:
        return uint(historyActionIcon(r.view.action).codePoint);
    case DeviceLabelRole:
        return r.deviceLabel;
    case DeviceTypeRole:
        return r.view.deviceType ? int(*r.view.deviceType) : -1;
    case SelectedRole:
        return r.selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> HistoryEntryListModel::roleNames() const {
    return {
        {IdRole, "entryId"},
        {TitleRole, "title"},
        {SummaryRole, "summary"},
        {StatusRole, "status"},
        {ResultRole, "result"},
        {ResultLabelRole, "resultLabel"},
        {ActionRole, "action"},
        {IconFontRole, "iconFont"},
        {IconCodeRole, "iconCode"},
        {DeviceLabelRole, "deviceLabel"},
        {DeviceTypeRole, "deviceType"},
        {SelectedRole, "selected"},
    };
}

void HistoryEntryListModel::setRows(QList<HistoryRow> rows) {
    const QStringList before = idsOf(m_rows);
    const QStringList after = idsOf(rows);
    if (!sameOrderOfCommon(before, after)) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    const QSet<QString> keep(after.cbegin(), after.cend());
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        if (!keep.contains(m_rows[i].entry.id)) {
            beginRemoveRows({}, i, i);
            m_rows.removeAt(i);
            endRemoveRows();
        }
    }
    // What is left is the new list's common part in the same order; walk the new list and
    // insert what is missing where it belongs, refreshing the rows that stay.
    for (int i = 0; i < rows.size(); ++i) {
        if (i < m_rows.size() && m_rows[i].entry.id == rows[i].entry.id) {
            m_rows[i] = rows[i];
            continue;
        }
        beginInsertRows({}, i, i);
        m_rows.insert(i, rows[i]);
        endInsertRows();
    }
    if (!m_rows.isEmpty()) {
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
    }
}

void HistoryEntryListModel::setSelected(const QSet<QString>& ids) {
    for (int i = 0; i < m_rows.size(); ++i) {
        const bool selected = ids.contains(m_rows[i].entry.id);
        if (m_rows[i].selected != selected) {
            m_rows[i].selected = selected;
            emit dataChanged(index(i), index(i), {SelectedRole});
        }
    }
}

int HistoryChipListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_chips.size());
}

QVariant HistoryChipListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_chips.size()) {
        return {};
    }
    const HistoryDeviceFilter& c = m_chips[index.row()];
    switch (role) {
    case LabelRole:
        return shortenHistoryLabel(c.label);
    case FullLabelRole:
        return c.label;
    case FingerprintRole:
        return c.id ? QVariant(*c.id) : QVariant();
    case DeviceTypeRole:
        return int(c.deviceType);
    case SelectedRole:
        return index.row() == m_active;
    default:
        return {};
    }
}

QHash<int, QByteArray> HistoryChipListModel::roleNames() const {
    return {
        {LabelRole, "label"},           {FullLabelRole, "fullLabel"}, {FingerprintRole, "fingerprint"},
        {DeviceTypeRole, "deviceType"}, {SelectedRole, "selected"},
    };
}

void HistoryChipListModel::setChips(QList<HistoryDeviceFilter> chips, int active) {
    if (chips == m_chips) {
        if (active != m_active) {
            const int previous = m_active;
            m_active = active;
            for (int row : {previous, active}) {
                if (row >= 0 && row < m_chips.size()) {
                    emit dataChanged(index(row), index(row), {SelectedRole});
                }
            }
        }
        return;
    }
    beginResetModel();
    m_chips = std::move(chips);
    m_active = active;
    endResetModel();
}

} // namespace tavrimex
