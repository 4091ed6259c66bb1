#pragma once

#include "core/history/power_history_entry.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavrimex {

class HistoryDateFormat;
class Translations;

// A glyph by icon font ("MI", "MDI", see ui/icons/icon_names.h) and code point; an empty
// font means "the device type's own icon" (device line of an entry with a type).
struct HistoryIcon {
    QString font;
    char32_t codePoint = 0;

    bool operator==(const HistoryIcon&) const = default;
};

enum class HistoryDetailKind { status, time, device };

struct HistoryDetailLine {
    HistoryDetailKind kind = HistoryDetailKind::status;
    QString text;
    HistoryIcon icon;

    bool operator==(const HistoryDetailLine&) const = default;
};

// What one history entry reads like: the row (title, summary, badge) and the details sheet
// (title and detail lines). Rebuilt from the entry each time, never stored: the list reads
// the row's texts as it shows a row (historyEntryTitle, historyEntrySummary).
struct HistoryEntryView {
    QString title;
    QString summary;
    PowerAction action = PowerAction::wake;
    PowerHistoryResult result = PowerHistoryResult::performed;
    std::optional<DeviceType> deviceType;
    // Device (only with a label), time, status.
    QList<HistoryDetailLine> details;
};

// The entry's texts in the language of `texts`, its times through `dates`. With a device
// label the summary starts with it and the details get a device line; the row passes one
// only while all devices are shown (cut with shortenHistoryLabel), the sheet always.
HistoryEntryView describeHistoryEntry(const Translations& texts, const HistoryDateFormat& dates,
                                      const PowerHistoryEntry& entry,
                                      const std::optional<QString>& deviceLabel = std::nullopt);

// The title: the action's label, or "Keep awake for 1 hr 30 min" for a keep-awake of a length.
QString historyEntryTitle(const Translations& texts, const PowerHistoryEntry& entry);
// The summary line: the device label when given, the direction's arrow, the short time.
QString historyEntrySummary(const HistoryDateFormat& dates, const PowerHistoryEntry& entry,
                            const std::optional<QString>& deviceLabel = std::nullopt);

// The short label of an action ("Shut down"), from powerTab.actions.
QString historyActionLabel(const Translations& texts, PowerAction action);
// "Performed", "Ignored", "Failed": the badge.
QString historyResultLabel(const Translations& texts, PowerHistoryResult result);
// "Sent", "Received", "This device".
QString historyDirectionLabel(const Translations& texts, PowerHistoryDirection direction);
// The status line: what a performed entry did, else why it did not happen, with the
// peer's status code as " (#429)".
QString historyResultText(const Translations& texts, const PowerHistoryEntry& entry);
// What a performed entry did ("Stopped automatically after 1 hr 30 min").
QString historyDoneText(const Translations& texts, const PowerHistoryEntry& entry);
// Why an entry was not performed, from its code word (a word this version does not know
// is shown as it is) or else its status code; none when neither tells.
std::optional<QString> historyReasonText(const Translations& texts, const PowerHistoryEntry& entry);
// The icon of an action in rows and on a performed status line.
HistoryIcon historyActionIcon(PowerAction action);

} // namespace tavrimex
