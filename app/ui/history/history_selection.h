#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavrimex {

// The history page's multi-selection: whether selection mode is on and which entries (by
// identifier) are selected. Plain logic; every operation returns whether selection mode
// switched, which the page passes on to the shell (it hides its clear button meanwhile).
class HistorySelection {
public:
    bool active() const { return m_active; }
    const QSet<QString>& selectedIds() const { return m_selected; }
    bool isSelected(const QString& id) const { return m_selected.contains(id); }
    int count() const { return int(m_selected.size()); }

    // Selection mode with only `id` selected, or with nothing (the "Select" button).
    bool start(const std::optional<QString>& id = std::nullopt);
    // Removes a selected entry (ending selection mode when none is left), adds another.
    bool toggle(const QString& id);
    // Starts with the entry outside selection mode; inside it only ever adds.
    bool longPress(const QString& id);
    // Ends selection mode and forgets the selection; nothing when there is nothing to end.
    bool end();
    // Every visible entry.
    void selectAll(const QStringList& visibleIds);
    // The visible entries not selected now; ends selection mode when that is none of them.
    bool invert(const QStringList& visibleIds);
    // After a rebuild: a selected entry that is no longer visible (another chip, deleted)
    // ends selection mode, so a delete never removes entries the user cannot see.
    bool keepOnly(const QStringList& visibleIds);

private:
    bool m_active = false;
    QSet<QString> m_selected;
};

} // namespace tavrimex
