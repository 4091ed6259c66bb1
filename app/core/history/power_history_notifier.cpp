/*
 * Keeps the list of power history entries in step with the settings store. Recording fills in id
 * and time at once; a queued job then builds a whole new list and hands it to replaceWith, which
 * writes first and publishes second. A job reads the state only when its turn comes, so it sees
 * the result of the jobs before it. A change made outside the queue could be lost to a job that is
 * still writing.
 */
#include "core/history/power_history_notifier.h"

#include "core/history/time_uuid.h"
#include "core/identity/pem.h"
#include "core/persistence/persistence_logging.h"
#include "core/persistence/store_keys.h"

#include <QSet>

#include <algorithm>

namespace tavrimex {

int clampHistoryDepth(int depth) {
    return std::clamp(depth, kMinHistoryDepth, kMaxHistoryDepth);
}

namespace {

// A thousand entries name the same few devices, addresses and reasons: read from the file,
// each would hold its own copy of every name. Equal texts share one.
class TextPool {
public:
    void share(std::optional<QString>& text) {
        if (text) {
            // insert returns the element already in the set when an equal one exists, so a
            // thousand entries with three aliases share three buffers. QString counts its
            // references, so the buffers outlive the pool.
            text = *m_texts.insert(*text);
        }
    }

private:
    QSet<QString> m_texts;
};

} // namespace

PowerHistoryList loadHistory(const PersistenceService& persistence) {
    PowerHistoryList list;
    const auto texts = persistence.store().getStringList(QString::fromLatin1(store_keys::kHistory));
    if (!texts) {
        return list;
    }
    list.reserve(texts->size());
    TextPool pool;
    for (const QString& text : *texts) {
        // The try sits inside the loop so that one unreadable text costs only itself. A skipped
        // text stays in the store until the next write, which saves only what the state holds.
        try {
            PowerHistoryEntry entry = powerHistoryEntryFromJson(json::parse(text.toUtf8()));
            pool.share(entry.fingerprint);
            pool.share(entry.alias);
            pool.share(entry.ip);
            pool.share(entry.reason);
            list.push_back(std::move(entry));
        } catch (const MappingError& e) {
            qCWarning(lcPersistence).noquote()
                << QStringLiteral("Skipping a stored history entry that cannot be read: %1")
                       .arg(QString::fromUtf8(e.what()));
        }
    }
    return list;
}

// The base class is initialised before the members, so loadHistory still sees persistence before
// it is moved from. An empty clock is replaced by the system time in UTC.
PowerHistoryNotifier::PowerHistoryNotifier(PersistenceService persistence, SettingsReader settings,
                                           Clock clock, QObject* parent)
    : ValueHolder<PowerHistoryList>(loadHistory(persistence), parent), m_persistence(std::move(persistence)),
      m_settings(std::move(settings)),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); })) {}

QCoro::Task<> PowerHistoryNotifier::replaceWith(PowerHistoryList next) {
    QStringList texts;
    texts.reserve(next.size());
    for (const PowerHistoryEntry& entry : next) {
        texts.push_back(QString::fromUtf8(json::dump(toJson(entry))));
    }
    // If the write throws, publish is not reached and the state still shows the old list. next is
    // taken by value, so it lives in the coroutine across the wait.
    co_await m_persistence.store().setStringList(QString::fromLatin1(store_keys::kHistory), texts);
    publish(std::move(next));
}

namespace {
QCoro::Task<> nothingToDo() {
    co_return;
}
} // namespace

// The operations are plain functions handing their job to the queue, so that no lambda
// temporary is a job: the GCC 12 coroutine rules in the README.
QCoro::Task<> PowerHistoryNotifier::recordPowerHistory(PowerHistoryEntry entry) {
    return recordPowerHistory(QList<PowerHistoryEntry>{std::move(entry)});
}

QCoro::Task<> PowerHistoryNotifier::recordPowerHistory(QList<PowerHistoryEntry> entries) {
    // saveHistory is checked at the call, the depth only when the job runs: switching saving off
    // later does not drop entries already queued.
    if (entries.isEmpty() || !m_settings().saveHistory) {
        return nothingToDo();
    }
    const QDateTime now = m_clock().toUTC();
    for (PowerHistoryEntry& entry : entries) {
        entry.id = newTimeUuidHex();
        entry.timestamp = entry.timestamp.isValid() ? entry.timestamp.toUTC() : now;
        if (entry.fingerprint) {
            entry.fingerprint = normalizeFingerprint(*entry.fingerprint);
        }
    }
    return m_queue.enqueue<void>([this, entries = std::move(entries)]() -> QCoro::Task<> {
        const int depth = clampHistoryDepth(m_settings().historyDepth);
        // New entries go in from last to first, then old ones until the depth is reached. At depth
        // 10 with 9 stored entries, recording A, B, C gives C, B, A and the 7 newest old ones; the
        // 2 oldest drop out.
        PowerHistoryList next;
        next.reserve(depth);
        for (auto it = entries.crbegin(); it != entries.crend() && next.size() < depth; ++it) {
            next.push_back(*it);
        }
        const PowerHistoryList& current = state();
        for (qsizetype i = 0; i < current.size() && next.size() < depth; ++i) {
            next.push_back(current[i]);
        }
        return replaceWith(std::move(next));
    });
}

QCoro::Task<> PowerHistoryNotifier::recordOutgoingCommand(FavoriteDevice favorite, PowerAction action,
                                                          QString ip, PowerHistoryResult result,
                                                          std::optional<int> seconds,
                                                          std::optional<int> statusCode,
                                                          std::optional<QString> reason) {
    // id and timestamp stay unset here because recordPowerHistory fills them. The alias is the
    // name at this moment, so a later renaming leaves the entry as it was.
    PowerHistoryEntry entry;
    entry.action = action;
    entry.direction = PowerHistoryDirection::outgoing;
    entry.result = result;
    entry.fingerprint = favorite.fingerprint;
    entry.alias = favorite.displayName();
    entry.deviceType = favorite.deviceType;
    entry.ip = std::move(ip);
    entry.seconds = seconds;
    entry.statusCode = statusCode;
    entry.reason = std::move(reason);
    return recordPowerHistory(std::move(entry));
}

QCoro::Task<> PowerHistoryNotifier::recordLocalCommand(FavoriteDevice thisDevice, PowerAction action,
                                                       PowerHistoryResult result, std::optional<int> seconds,
                                                       std::optional<QString> reason) {
    PowerHistoryEntry entry;
    entry.action = action;
    entry.direction = PowerHistoryDirection::local;
    entry.result = result;
    entry.alias = thisDevice.displayName();
    entry.deviceType = thisDevice.deviceType;
    entry.ip = thisDevice.ip;
    entry.seconds = seconds;
    entry.reason = std::move(reason);
    return recordPowerHistory(std::move(entry));
}

QCoro::Task<> PowerHistoryNotifier::clearHistory() {
    // Going through the queue keeps the order: entries queued earlier vanish with the rest, those
    // queued later stay.
    return m_queue.enqueue<void>([this]() -> QCoro::Task<> { return replaceWith({}); });
}

QCoro::Task<> PowerHistoryNotifier::deleteHistoryEntry(QString id) {
    return m_queue.enqueue<void>([this, id]() -> QCoro::Task<> {
        PowerHistoryList next;
        for (const PowerHistoryEntry& entry : state()) {
            if (entry.id != id) {
                next.push_back(entry);
            }
        }
        return replaceWith(std::move(next));
    });
}

QCoro::Task<>
PowerHistoryNotifier::removeHistoryWhere(std::function<bool(const PowerHistoryEntry&)> predicate) {
    return m_queue.enqueue<void>([this, predicate = std::move(predicate)]() -> QCoro::Task<> {
        PowerHistoryList next;
        for (const PowerHistoryEntry& entry : state()) {
            // The predicate runs within the job, possibly after this function has returned, so
            // whatever it refers to must live until then.
            if (!predicate(entry)) {
                next.push_back(entry);
            }
        }
        return replaceWith(std::move(next));
    });
}

} // namespace tavrimex
