#pragma once

#include "core/async/serial_queue.h"
#include "core/history/power_history_entry.h"
#include "core/persistence/persistence_service.h"
#include "core/records/device.h"
#include "core/settings/settings_state.h"
#include "core/state_holder.h"

#include <QCoroTask>
#include <QList>

#include <functional>

namespace tavrimex {

using PowerHistoryList = QList<PowerHistoryEntry>;

// Bounds of the history depth setting as the history applies it.
inline constexpr int kMinHistoryDepth = 10;
inline constexpr int kMaxHistoryDepth = 1000;

// historyDepth clamped to 10..1000.
int clampHistoryDepth(int depth);

// The power history, newest first, persisted under "history". Every change runs as one
// job of a FIFO write queue and is published only after its write succeeded; a failing job
// fails only its own caller and never stops the jobs behind it.
class PowerHistoryNotifier : public ValueHolder<PowerHistoryList> {
public:
    using SettingsReader = std::function<SettingsState()>;
    using Clock = std::function<QDateTime()>;

    // The settings are read at each write, so a changed depth or saveHistory applies to the
    // next one. The clock gives the current time (UTC is taken from it).
    PowerHistoryNotifier(PersistenceService persistence, SettingsReader settings, Clock clock = {},
                         QObject* parent = nullptr);

    // Adds one entry at the front; completes when it is stored, or at once when saving
    // history is off. The writer fills in what it knows; the id is the history's own, and the
    // timestamp is now unless the writer gave the moment it learnt of the action.
    QCoro::Task<> recordPowerHistory(PowerHistoryEntry entry);
    // Adds the entries as if each were recorded in list order (the last one ends up first),
    // in one write.
    QCoro::Task<> recordPowerHistory(QList<PowerHistoryEntry> entries);
    // An outgoing command to a paired device at the address it went to.
    QCoro::Task<> recordOutgoingCommand(FavoriteDevice favorite, PowerAction action, QString ip,
                                        PowerHistoryResult result, std::optional<int> seconds,
                                        std::optional<int> statusCode, std::optional<QString> reason);
    QCoro::Task<> recordOutgoingCommand(FavoriteDevice favorite, PowerAction action, QString ip,
                                        PowerHistoryResult result, std::optional<int> seconds = {},
                                        std::optional<int> statusCode = {}) {
        return recordOutgoingCommand(std::move(favorite), action, std::move(ip), result, seconds, statusCode,
                                     std::nullopt);
    }
    // An action run on this computer from the power sheet of `thisDevice` (the substitute
    // favourite for this computer); no fingerprint, no status code.
    QCoro::Task<> recordLocalCommand(FavoriteDevice thisDevice, PowerAction action, PowerHistoryResult result,
                                     std::optional<int> seconds, std::optional<QString> reason);
    QCoro::Task<> recordLocalCommand(FavoriteDevice thisDevice, PowerAction action, PowerHistoryResult result,
                                     std::optional<int> seconds = {}) {
        return recordLocalCommand(std::move(thisDevice), action, result, seconds, std::nullopt);
    }

    QCoro::Task<> clearHistory();
    QCoro::Task<> deleteHistoryEntry(QString id);
    QCoro::Task<> removeHistoryWhere(std::function<bool(const PowerHistoryEntry&)> predicate);

    // Completes when every job queued so far has finished.
    QCoro::Task<> drain() { return m_queue.drain(); }

private:
    QCoro::Task<> replaceWith(PowerHistoryList next);

    PersistenceService m_persistence;
    SettingsReader m_settings;
    Clock m_clock;
    SerialQueue m_queue;
};

// The stored history; texts that do not decode are skipped with a warning.
PowerHistoryList loadHistory(const PersistenceService& persistence);

} // namespace tavrimex
