#pragma once

#include "core/async/serial_queue.h"
#include "core/persistence/store_file_writer.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

namespace tavrimex {

// The store could not be opened or a write did not reach the file.
class SettingsStoreError : public std::runtime_error {
public:
    explicit SettingsStoreError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The key-value settings store: one JSON object in one file, kept in memory. Reads are
// synchronous and served from memory. A write changes the in-memory copy at once and
// completes when the file holds it; writes reach the file in the order they were made. The
// file is written on a thread of its own (StoreFileWriter), so a slow disk never holds the
// loop; writes made while one is on the disk go together into the next.
//
// The file is replaced atomically (QSaveFile), so a crash leaves either the old or the new
// file, never half of one. It holds the private key and the pairing identifiers, so it is
// created with mode 0600 inside a folder with mode 0700.
class SettingsStore {
public:
    // The kinds of value the store holds.
    enum class Kind { text, integer, boolean, real, textList, other };

    static constexpr const char* kFileName = "settings.json";

    // Opens (creating when needed) the store in the folder. A file that does not parse as a
    // JSON object is never deleted: it is renamed aside (see setAsidePath) and the store
    // starts empty. Throws SettingsStoreError when the folder cannot be made or the file
    // can be neither read nor set aside.
    explicit SettingsStore(const QString& folderPath);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    QString folderPath() const { return m_folderPath; }
    QString filePath() const { return m_filePath; }

    // Set when the file found at opening could not be read and was kept under this name.
    std::optional<QString> setAsidePath() const { return m_setAsidePath; }

    // A key whose value a typed read could not take (another kind, an integer out of range)
    // reads as absent, so the next write of it would lose the user's value without a trace.
    // Before the first write or removal that would, the file as it is is copied aside once
    // (settings.json.unreadable-<stamp>, like an unreadable file); a write whose copy cannot
    // be made fails and changes nothing. Set once that copy exists.
    std::optional<QString> keptCopyPath() const { return m_keptCopyPath; }
    // A value that reads but cannot be used (an identity whose key and certificate do not
    // belong together) is kept the same way: the copy is made before its first replacement.
    void keepCopyBeforeReplacing(const QString& key) { m_unreadKeys.insert(key.toStdString()); }
    // Called with the copy's path when it is made; at most once per store.
    void setKeptCopyListener(std::function<void(const QString&)> listener) {
        m_keptCopyListener = std::move(listener);
    }

    bool contains(const QString& key) const;
    std::optional<Kind> kindOf(const QString& key) const;
    QStringList keys() const;

    // Typed reads. A key that holds another kind reads as absent and logs a warning: such
    // a value can only come from a file edited by hand, and must never stop the app.
    std::optional<QString> getString(const QString& key) const;
    // An integral real (1.0) reads as its integer.
    std::optional<std::int64_t> getInt(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    // An integer is also accepted, since JSON does not tell 120 from 120.0.
    std::optional<double> getDouble(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;

    // Writes. A write that fails throws SettingsStoreError and takes the key back to the
    // value the file holds, so memory and file agree again.
    QCoro::Task<> setString(const QString& key, const QString& value);
    QCoro::Task<> setInt(const QString& key, std::int64_t value);
    QCoro::Task<> setBool(const QString& key, bool value);
    QCoro::Task<> setDouble(const QString& key, double value);
    QCoro::Task<> setStringList(const QString& key, const QStringList& value);
    QCoro::Task<> remove(const QString& key);
    // Removes every key, in memory and in the file.
    QCoro::Task<> clear();
    // Removes every key and then refuses every later write of this run (each is logged and
    // completes without storing), so the running app, which still holds its old state,
    // cannot bring wiped keys back; the next start opens the empty file.
    QCoro::Task<> clearAndSeal();
    bool sealed() const { return m_sealed; }

    // Completes when every write made so far has finished.
    QCoro::Task<> flush();

    // Number of times the file was written (writes made in one turn of the loop, or while the
    // file was being written, share one).
    int fileWriteCount() const { return m_fileWrites; }

private:
    using Value = nlohmann::ordered_json;
    struct Change {
        std::string key;
        std::optional<Value> value; // nullopt: removed
    };

    QCoro::Task<> apply(std::vector<Change> changes, bool sealAfter = false);
    void keepCopyBeforeLosing(const std::vector<Change>& changes);
    QCoro::Task<> persist(std::uint64_t generation);
    QCoro::Task<> nextTurn();
    void rollBack(std::uint64_t generation, const std::vector<Change>& changes);
    Value fileContent() const;
    const Value* find(const QString& key) const;
    const Value* findTyped(const QString& key, Kind wanted) const;
    void load();

    QString m_folderPath;
    QString m_filePath;
    std::optional<QString> m_setAsidePath;
    std::optional<QString> m_keptCopyPath;
    std::function<void(const QString&)> m_keptCopyListener;
    // Keys a typed read could not take; a write that replaces one of them loses its value.
    mutable std::set<std::string> m_unreadKeys;
    Value m_values = Value::object();
    // What the file holds for each key that memory changed since the last write that reached
    // the file (none: the file has no such key); every other key holds in memory what the file
    // holds. Memory and these give the file's content without a second copy of the whole store,
    // most of which is the history.
    std::map<std::string, std::optional<Value>> m_fileValues;
    // The same for the write on the disk now, taken from m_fileValues when its snapshot was
    // made: until it completes, the file holds these values.
    std::map<std::string, std::optional<Value>> m_writingFileValues;
    // Generation of the last change of each key, so a failed write rolls back only the keys
    // that no later write has touched.
    std::map<std::string, std::uint64_t> m_keyGeneration;
    std::uint64_t m_generation = 0;
    std::uint64_t m_persistedGeneration = 0;
    int m_fileWrites = 0;
    bool m_sealed = false;
    SerialQueue m_queue;
    // Owns the turn timers of pending writes: when the store goes they never fire, and the
    // writes that wait on them are not resumed into a store that is gone.
    std::unique_ptr<QObject> m_turns;
    // Last member: it goes first, before anything its answers would touch.
    StoreFileWriter m_writer;
};

// The kind with its article, for log lines ("an integer").
QString settingsStoreKindName(SettingsStore::Kind kind);

} // namespace tavrimex
