#pragma once

#include "core/history/power_history_entry.h"
#include "core/records/device.h"
#include "ui/shared/clear_history.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavrimex {

class Translations;

// One filter chip of the history page: a device that has entries. `id` is the device's
// fingerprint; this computer's own chip has none.
struct HistoryDeviceFilter {
    std::optional<QString> id;
    QString label;
    DeviceType deviceType = DeviceType::unknown;

    bool operator==(const HistoryDeviceFilter&) const = default;
};

// The chip the user last chose, kept for the whole process so that tab switches, rebuilds
// and the shell's clear button agree on it. `chipCount` remembers how many chips there were
// when it was chosen: a choice made while a device was the only one is an automatic one and
// gives way when a second device appears. Never persisted.
struct RememberedHistoryFilter {
    int index = -1;
    int chipCount = 0;
    std::optional<QString> deviceId;
    std::optional<QString> label;

    bool operator==(const RememberedHistoryFilter&) const = default;
};

// Labels longer than this are cut to kHistoryLabelKeep characters and "...", so that one
// long device name cannot push the chip row or a summary line out of shape.
inline constexpr int kHistoryLabelMax = 32;
inline constexpr int kHistoryLabelKeep = 29;

// Counted in characters (code points), so a cut never splits a surrogate pair.
QString shortenHistoryLabel(const QString& label);

// The paired device of an entry: the favourite with the entry's fingerprint; none for an
// entry without fingerprint.
const FavoriteDevice* matchingFavorite(const PowerHistoryEntry& entry,
                                       const QList<FavoriteDevice>& favorites);

// "This Device" for this computer's own entries; else the favourite's edited alias, its
// alias, the entry's alias, "Unknown", whichever comes first (empty names are skipped).
QString historyDeviceLabel(const Translations& texts, const PowerHistoryEntry& entry,
                           const FavoriteDevice* favorite);

// The chips of a history (newest first): one per device in order of its newest entry,
// paired devices moved to the front in favourites order, this computer's chip last.
QList<HistoryDeviceFilter> buildHistoryChips(const Translations& texts,
                                             const QList<PowerHistoryEntry>& history,
                                             const QList<FavoriteDevice>& favorites);

// The active chip of a fresh build (-1 for all devices), writing the choice back to
// `remembered` (a choice that no longer exists resets it).
int chooseHistoryChip(const QList<HistoryDeviceFilter>& chips, RememberedHistoryFilter& remembered);

// What a tap on a chip (or on "All" with -1) leaves in `remembered`.
void rememberHistoryChoice(const QList<HistoryDeviceFilter>& chips, int index,
                           RememberedHistoryFilter& remembered);

// Where the entries a choice shows stand in the history, in history order.
QList<qsizetype> visibleHistoryEntries(const QList<PowerHistoryEntry>& history,
                                       const QList<HistoryDeviceFilter>& chips, int index);

// The shell's clear button clears what the history page shows.
ClearHistoryRequest clearHistoryRequestFor(const RememberedHistoryFilter& remembered);

} // namespace tavrimex
