/*
 * Supplies the history page's two lists, entries and device chips, to Qt views. An entry row holds
 * only an index into m_source.history and a selection flag, and data() makes its texts on request.
 * Because rows are indexes, m_rows and m_source have to change together: setRows compares old and
 * new identifiers and announces single removals and insertions, or resets when rows cannot be
 * matched in order. The chip model is simpler: it resets unless at most the active chip changed.
 */
#include "ui/history/history_list_models.h"

#include "ui/history/history_entry_view.h"

#include <algorithm>

namespace tavrimex {

// ResultRole hands out the number of a PowerHistoryResult and views compare it with Result, so the
// build stops if these values drift apart.
static_assert(int(HistoryEntryListModel::Result::Performed) == int(PowerHistoryResult::performed) &&
              int(HistoryEntryListModel::Result::Ignored) == int(PowerHistoryResult::ignored) &&
              int(HistoryEntryListModel::Result::Failed) == int(PowerHistoryResult::failed));

namespace {

// True when the identifiers both lists share stand in the same order in both, which holds
// for every change the history makes (new entries in front, removals, a narrower filter).
bool sameOrderOfCommon(const QStringList& before, const QStringList& after) {
    // For before [b, a] and after [c, b] both common lists are [b], so the rows can be updated in
    // place. For [a, b] and [b, a] they differ, and the caller resets.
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
    // A set drops duplicates, so a size mismatch means an identifier occurs twice. Rows could then
    // not be matched by identifier, and the answer is false.
    return a == b && inBefore.size() == before.size() && inAfter.size() == after.size();
}

} // namespace

HistoryEntryListModel::~HistoryEntryListModel() = default;

int HistoryEntryListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is itself a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

// The row is not checked. The reference points into m_source.history, so don't hold it across a
// setRows call.
const PowerHistoryEntry& HistoryEntryListModel::entryAt(int row) const {
    return m_source.history[m_rows[row].entry];
}

QString HistoryEntryListModel::deviceLabelAt(int row) const {
    const PowerHistoryEntry& e = entryAt(row);
    return historyDeviceLabel(*m_source.texts, e, matchingFavorite(e, m_source.favorites));
}

QStringList HistoryEntryListModel::ids() const {
    QStringList ids;
    ids.reserve(m_rows.size());
    for (const Row& r : m_rows) {
        ids.push_back(m_source.history[r.entry].id);
    }
    return ids;
}

// Searches the visible rows only: an entry that the filter hides counts as absent even though the
// history holds it.
bool HistoryEntryListModel::containsId(const QString& id) const {
    return std::any_of(m_rows.cbegin(), m_rows.cend(),
                       [&](const Row& r) { return m_source.history[r.entry].id == id; });
}

QVariant HistoryEntryListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size()) {
        return {};
    }
    const Row& r = m_rows[index.row()];
    const PowerHistoryEntry& e = m_source.history[r.entry];
    switch (role) {
    case IdRole:
        return e.id;
    case TitleRole:
        return historyEntryTitle(*m_source.texts, e);
    case SummaryRole:
        return historyEntrySummary(
            *m_source.dates, e,
            m_source.deviceInSummary ? std::optional<QString>(shortenHistoryLabel(deviceLabelAt(index.row())))
                                     : std::nullopt);
    case StatusRole:
        return historyResultText(*m_source.texts, e);
    case ResultRole:
        return int(e.result);
    case ResultLabelRole:
        return historyResultLabel(*m_source.texts, e.result);
    case ActionRole:
        return int(e.action);
    case IconFontRole:
        return historyActionIcon(e.action).font;
    case IconCodeRole:
        // Passed on as a plain unsigned number, a type QVariant can be built from directly.
        return uint(historyActionIcon(e.action).codePoint);
    case DeviceLabelRole:
        return deviceLabelAt(index.row());
    case DeviceTypeRole:
        // -1 tells the view that the entry has no device type.
        return e.deviceType ? int(*e.deviceType) : -1;
    case SelectedRole:
        return r.selected;
    default:
        return {};
    }
}

// Delegates bind to these names, so renaming one here means renaming it in the views too.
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

// Each value in `visible` must be a valid index into source.history; none is checked.
void HistoryEntryListModel::setRows(HistoryRowSource source, const QList<qsizetype>& visible,
                                    const QSet<QString>& selected) {
    QList<Row> rows;
    rows.reserve(visible.size());
    QStringList after;
    after.reserve(visible.size());
    // Read through const: a non-const [] would detach the list from the holder's.
    const QList<PowerHistoryEntry>& history = source.history;
    // `history` and `id` refer into `source`, so everything needed from them is gathered here,
    // before `source` is moved away.
    for (qsizetype i : visible) {
        const QString& id = history[i].id;
        rows.push_back({i, selected.contains(id)});
        after.push_back(id);
    }
    // Has to be read while m_source still holds the old history that the old rows index.
    const QStringList before = ids();
    if (!sameOrderOfCommon(before, after)) {
        beginResetModel();
        m_source = std::move(source);
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    // The rows that go are removed while they still read the old history.
    const QSet<QString> keep(after.cbegin(), after.cend());
    // Going backwards keeps before[i] in line with row i, since a removal shifts only the rows
    // already handled.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        if (!keep.contains(before[i])) {
            beginRemoveRows({}, i, i);
            m_rows.removeAt(i);
            endRemoveRows();
        }
    }
    // What is left is the new list's common part in the same order: point it at the new
    // history, then insert what is missing where it belongs.
    const QSet<QString> had(before.cbegin(), before.cend());
    // Walks the new rows and fills the surviving slots in order. With before [b, a] and after [c,
    // b], only b survived, so slot 0 takes rows[1]. The earlier order and duplicate check
    // guarantees that the slots and the matches are equal in number.
    qsizetype kept = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (had.contains(after[i])) {
            m_rows[kept++] = rows[i];
        }
    }
    // From the loop above until this line the rows hold new indexes over the old history, so no
    // signal may be emitted in between: a view answering it would read wrong entries.
    m_source = std::move(source);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Continuing the example, row 0 is b where c belongs, so c is inserted and b moves to row
        // 1, where the next pass finds it in place. Past the end of m_rows the insert appends.
        if (i < m_rows.size() && entryAt(int(i)).id == after[i]) {
            continue;
        }
        beginInsertRows({}, int(i), int(i));
        m_rows.insert(i, rows[i]);
        endInsertRows();
    }
    // Every text may have changed with the language or the favourites.
    if (!m_rows.isEmpty()) {
        // No role list is given, which tells views to read all roles again, the selection
        // included.
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
    }
}

// Announces only rows whose flag flips, and only for the selected role, so texts are not made
// again. Identifiers without a visible row are ignored.
void HistoryEntryListModel::setSelected(const QSet<QString>& ids) {
    for (int i = 0; i < m_rows.size(); ++i) {
        const bool selected = ids.contains(entryAt(i).id);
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
        // A chip without an identifier gives an invalid value, not an empty text.
        return c.id ? QVariant(*c.id) : QVariant();
    case DeviceTypeRole:
        return int(c.deviceType);
    case SelectedRole:
        // Selection is worked out from m_active and not stored per chip, so at most one chip is
        // selected.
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
            // Set before the signals, because views answer them by calling data(), which reads
            // m_active.
            m_active = active;
            for (int row : {previous, active}) {
                // Either index may be -1 for no active chip: going from -1 to 2 announces row 2
                // alone.
                if (row >= 0 && row < m_chips.size()) {
                    emit dataChanged(index(row), index(row), {SelectedRole});
                }
            }
        }
        return;
    }
    // Chips are not matched one by one; a single changed label is enough to reset the list.
    beginResetModel();
    m_chips = std::move(chips);
    m_active = active;
    endResetModel();
}

} // namespace tavrimex
