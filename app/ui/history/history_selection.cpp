/*
 * Keeps the selected ids and whether selection mode is on, where a returned bool tells the caller
 * that the mode itself switched, not that the selection changed.
 */
#include "ui/history/history_selection.h"

namespace tavrimex {

bool HistorySelection::start(const std::optional<QString>& id) {
    const bool switched = !m_active;
    m_active = true;
    m_selected.clear();
    if (id) {
        m_selected.insert(*id);
    }
    return switched;
}

bool HistorySelection::toggle(const QString& id) {
    // Removing the last selected id also ends the mode.
    if (m_selected.remove(id)) {
        return m_selected.isEmpty() ? end() : false;
    }
    m_selected.insert(id);
    return false;
}

bool HistorySelection::longPress(const QString& id) {
    if (!m_active) {
        return start(id);
    }
    m_selected.insert(id);
    return false;
}

bool HistorySelection::end() {
    if (!m_active && m_selected.isEmpty()) {
        return false;
    }
    const bool switched = m_active;
    m_active = false;
    m_selected.clear();
    return switched;
}

void HistorySelection::selectAll(const QStringList& visibleIds) {
    m_selected = QSet<QString>(visibleIds.cbegin(), visibleIds.cend());
}

// Selected ids that are not visible are dropped: {a, x} with a and b visible becomes {b}.
bool HistorySelection::invert(const QStringList& visibleIds) {
    QSet<QString> inverted;
    for (const QString& id : visibleIds) {
        if (!m_selected.contains(id)) {
            inverted.insert(id);
        }
    }
    m_selected = inverted;
    return m_selected.isEmpty() ? end() : false;
}

bool HistorySelection::keepOnly(const QStringList& visibleIds) {
    if (!m_active) {
        return false;
    }
    for (const QString& id : m_selected) {
        // One hidden id ends the whole mode instead of being removed alone. Returning at once
        // matters, because end() clears the set this loop walks.
        if (!visibleIds.contains(id)) {
            return end();
        }
    }
    return false;
}

} // namespace tavrimex
