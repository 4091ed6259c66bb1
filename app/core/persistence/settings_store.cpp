/*
 * Keeps typed values under text keys in memory and mirrors them to one JSON file. Reads answer
 * from memory; a write changes memory at once, then queues a job that writes the whole object.
 * Generation numbers let the changes of one event loop turn share one file write. For keys changed
 * since the last write the file's value is noted, so a failed write can be taken back. A file that
 * cannot be parsed is renamed at start-up, and the file is copied aside before a set or remove
 * replaces a value that could not be read.
 */
#include "core/persistence/settings_store.h"

#include "core/async/shared_result.h"
#include "core/persistence/persistence_logging.h"
#include "core/records/json_mapping.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <limits>

namespace tavrimex {

namespace {

constexpr QFileDevice::Permissions kFilePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// On Unix a folder needs the execute bit before anything inside it can be opened.
constexpr QFileDevice::Permissions kFolderPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

std::string keyOf(const QString& key) {
    return key.toStdString();
}

// An empty array counts as a list of texts, while a single item that is not a string makes the
// whole array "other", as are null and objects. Unsigned numbers count as integers too; getInt
// tests their range.
SettingsStore::Kind kindOfValue(const nlohmann::ordered_json& value) {
    if (value.is_string()) {
        return SettingsStore::Kind::text;
    }
    if (value.is_boolean()) {
        return SettingsStore::Kind::boolean;
    }
    if (value.is_number_integer()) {
        return SettingsStore::Kind::integer;
    }
    if (value.is_number_float()) {
        return SettingsStore::Kind::real;
    }
    if (value.is_array()) {
        for (const auto& item : value) {
            if (!item.is_string()) {
                return SettingsStore::Kind::other;
            }
        }
        return SettingsStore::Kind::textList;
    }
    return SettingsStore::Kind::other;
}

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

void makePrivateFolder(const QString& folderPath) {
    // mkpath also succeeds for a folder that is already there, so the permissions below are set
    // anew at each start.
    if (!QDir().mkpath(folderPath)) {
        throw SettingsStoreError(QStringLiteral("cannot create the settings folder %1").arg(folderPath));
    }
    // Only this user may list or open what the folder holds.
    QFile::setPermissions(folderPath, kFolderPermissions);
}

// The stamp counts whole seconds. If a name is taken, by an earlier copy in the same second for
// instance, -1 is added, then -2, until one is free.
QString freeSetAsideName(const QString& filePath) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = filePath + QStringLiteral(".unreadable-") + stamp;
    QString candidate = base;
    for (int n = 1; QFileInfo::exists(candidate); ++n) {
        candidate = base + QLatin1Char('-') + QString::number(n);
    }
    return candidate;
}

} // namespace

// The names carry their article because they go into the warning of findTyped: "holds a text where
// an integer is expected".
QString settingsStoreKindName(SettingsStore::Kind kind) {
    switch (kind) {
    case SettingsStore::Kind::text:
        return QStringLiteral("a text");
    case SettingsStore::Kind::integer:
        return QStringLiteral("an integer");
    case SettingsStore::Kind::boolean:
        return QStringLiteral("a boolean");
    case SettingsStore::Kind::real:
        return QStringLiteral("a real number");
    case SettingsStore::Kind::textList:
        return QStringLiteral("a list of texts");
    case SettingsStore::Kind::other:
        break;
    }
    return QStringLiteral("another kind of value");
}

// m_filePath and m_writer are built from m_folderPath, so the class must declare that member ahead
// of both.
SettingsStore::SettingsStore(const QString& folderPath)
    : m_folderPath(QDir::cleanPath(folderPath)),
      m_filePath(QDir(m_folderPath).filePath(QString::fromLatin1(kFileName))),
      m_turns(std::make_unique<QObject>()), m_writer(m_folderPath, m_filePath) {
    // Comes before load(): a folder that cannot be made ends the construction here, with no file
    // read or renamed.
    makePrivateFolder(m_folderPath);
    load();
}

SettingsStore::~SettingsStore() = default;

void SettingsStore::load() {
    QFile file(m_filePath);
    // No file means a first run: the store starts without values and nothing is set aside.
    if (!file.exists()) {
        return;
    }
    QString problem;
    if (!file.open(QIODevice::ReadOnly)) {
        problem = file.errorString();
    } else {
        const QByteArray bytes = file.readAll();
        file.close();
        try {
            // An empty file is not valid JSON either, so it throws here and is set aside like a
            // damaged one.
            Value parsed = Value::parse(bytes.constData(), bytes.constData() + bytes.size());
            if (parsed.is_object()) {
                m_values = std::move(parsed);
                return;
            }
            problem = QStringLiteral("the file does not hold a JSON object");
        } catch (const Value::exception& e) {
            problem = QString::fromStdString(json::describeParseFailure(e));
        }
    }
    // Never delete what cannot be read: it may hold the only copy of the identity and the
    // pairings, and someone may want to repair it.
    const QString aside = freeSetAsideName(m_filePath);
    // If the file can be neither read nor moved, the start must fail, because the first write
    // would replace it.
    if (!QFile::rename(m_filePath, aside)) {
        throw SettingsStoreError(QStringLiteral("the settings store %1 cannot be read (%2) nor set aside")
                                     .arg(m_filePath, problem));
    }
    m_setAsidePath = aside;
    qCWarning(lcPersistence).noquote()
        << QStringLiteral("Settings file %1 could not be read (%2); kept it as %3 "
                          "and started with first-run values")
               .arg(m_filePath, problem, aside);
}

// The pointer leads into m_values and holds only until the next change of the store.
const SettingsStore::Value* SettingsStore::find(const QString& key) const {
    const auto it = m_values.find(keyOf(key));
    return it == m_values.end() ? nullptr : &*it;
}

// An absent key gives null without a warning; a value of the wrong kind gives null with one.
const SettingsStore::Value* SettingsStore::findTyped(const QString& key, Kind wanted) const {
    const Value* value = find(key);
    if (!value) {
        return nullptr;
    }
    const Kind actual = kindOfValue(*value);
    // JSON may hold a whole real as an integer, so 5 is accepted where a real is wanted and reads
    // as 5.0. The opposite case is handled in getInt.
    if (actual == wanted || (wanted == Kind::real && actual == Kind::integer)) {
        return value;
    }
    qCWarning(lcPersistence).noquote()
        << QStringLiteral("Settings key \"%1\" holds %2 where %3 is expected; "
                          "reading it as absent")
               .arg(key, settingsStoreKindName(actual), settingsStoreKindName(wanted));
    // Remembered so that keepCopyBeforeLosing copies the file before a later write replaces this
    // value.
    m_unreadKeys.insert(keyOf(key));
    return nullptr;
}

bool SettingsStore::contains(const QString& key) const {
    return find(key) != nullptr;
}

std::optional<SettingsStore::Kind> SettingsStore::kindOf(const QString& key) const {
    const Value* value = find(key);
    if (!value) {
        return std::nullopt;
    }
    return kindOfValue(*value);
}

QStringList SettingsStore::keys() const {
    QStringList list;
    for (auto it = m_values.begin(); it != m_values.end(); ++it) {
        list.push_back(fromUtf8(it.key()));
    }
    return list;
}

std::optional<QString> SettingsStore::getString(const QString& key) const {
    const Value* value = findTyped(key, Kind::text);
    if (!value) {
        return std::nullopt;
    }
    return fromUtf8(value->get_ref<const std::string&>());
}

std::optional<std::int64_t> SettingsStore::getInt(const QString& key) const {
    // Another writer of JSON may store 1 as 1.0 (JSON does not tell them apart): an integral
    // real reads as its integer. 2^63 is exact as a double, so the range test is too.
    if (const Value* real = find(key); real && real->is_number_float()) {
        const double number = real->get<double>();
        constexpr double kLimit = 9223372036854775808.0;
        // 1.5 fails the trunc test and falls through to findTyped, which warns and reads it as
        // absent. The upper bound is exclusive because 2^63 is one more than the largest int64.
        if (std::isfinite(number) && std::trunc(number) == number && number >= -kLimit && number < kLimit) {
            return std::int64_t(number);
        }
    }
    const Value* value = findTyped(key, Kind::integer);
    if (!value) {
        return std::nullopt;
    }
    // The parser keeps non-negative integers as unsigned. Without this test 9223372036854775808
    // would come out as a negative number.
    if (value->is_number_unsigned() &&
        value->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
        qCWarning(lcPersistence).noquote()
            << QStringLiteral("Settings key \"%1\" holds an integer out of range; reading it as absent")
                   .arg(key);
        m_unreadKeys.insert(keyOf(key));
        return std::nullopt;
    }
    return value->get<std::int64_t>();
}

std::optional<bool> SettingsStore::getBool(const QString& key) const {
    const Value* value = findTyped(key, Kind::boolean);
    if (!value) {
        return std::nullopt;
    }
    return value->get<bool>();
}

std::optional<double> SettingsStore::getDouble(const QString& key) const {
    const Value* value = findTyped(key, Kind::real);
    if (!value) {
        return std::nullopt;
    }
    return value->get<double>();
}

std::optional<QStringList> SettingsStore::getStringList(const QString& key) const {
    const Value* value = findTyped(key, Kind::textList);
    if (!value) {
        return std::nullopt;
    }
    QStringList list;
    list.reserve(qsizetype(value->size()));
    for (const auto& item : *value) {
        list.push_back(fromUtf8(item.get_ref<const std::string&>()));
    }
    return list;
}

// Like the other setters, hands apply a list with a single change; the text is stored as UTF-8.
QCoro::Task<> SettingsStore::setString(const QString& key, const QString& value) {
    return apply({{keyOf(key), Value(value.toStdString())}});
}

QCoro::Task<> SettingsStore::setInt(const QString& key, std::int64_t value) {
    return apply({{keyOf(key), Value(value)}});
}

QCoro::Task<> SettingsStore::setBool(const QString& key, bool value) {
    return apply({{keyOf(key), Value(value)}});
}

QCoro::Task<> SettingsStore::setDouble(const QString& key, double value) {
    return apply({{keyOf(key), Value(value)}});
}

QCoro::Task<> SettingsStore::setStringList(const QString& key, const QStringList& value) {
    Value list = Value::array();
    for (const QString& item : value) {
        list.push_back(item.toStdString());
    }
    return apply({{keyOf(key), std::move(list)}});
}

QCoro::Task<> SettingsStore::remove(const QString& key) {
    // A change without a value means removal. Removing an absent key alters nothing in memory but
    // still queues a write.
    return apply({{keyOf(key), std::nullopt}});
}

QCoro::Task<> SettingsStore::clear() {
    // Wiping every key is what the caller asked for; no value is lost by accident.
    m_unreadKeys.clear();
    // The keys are collected first because apply erases from m_values, which must not happen while
    // it is being iterated.
    std::vector<Change> changes;
    for (auto it = m_values.begin(); it != m_values.end(); ++it) {
        changes.push_back({it.key(), std::nullopt});
    }
    return apply(std::move(changes));
}

// Works like clear(), but has apply close the store in the same step.
QCoro::Task<> SettingsStore::clearAndSeal() {
    m_unreadKeys.clear();
    std::vector<Change> changes;
    for (auto it = m_values.begin(); it != m_values.end(); ++it) {
        changes.push_back({it.key(), std::nullopt});
    }
    return apply(std::move(changes), true);
}

QCoro::Task<> SettingsStore::flush() {
    return m_queue.drain();
}

// QCoro tasks start at once, so all up to the enqueue runs inside the setter's call, and a read
// right after it sees the new value even if the task is not awaited yet. The changes are taken by
// value because the coroutine uses them again after it resumes, when the caller's list may be
// gone.
QCoro::Task<> SettingsStore::apply(std::vector<Change> changes, bool sealAfter) {
    if (m_sealed) {
        for (const Change& change : changes) {
            qCInfo(lcPersistence).noquote()
                << QStringLiteral("Settings were reset; \"%1\" is not stored until the next start")
                       .arg(QString::fromStdString(change.key));
        }
        // Finishes normally, so a late write during a reset is not an error for its caller.
        co_return;
    }
    // Before memory changes: a copy that cannot be made fails the write with nothing lost.
    keepCopyBeforeLosing(changes);
    // Memory changes at once, so reads made before the write completes already see it.
    const std::uint64_t generation = ++m_generation;
    for (const Change& change : changes) {
        // Only the first change is noted. If the file holds "a" and the key is set to "b" and then
        // "c" before a write, the note stays "a", which is what a rollback must restore.
        if (!m_fileValues.count(change.key)) {
            // The first change since the last write: memory still holds the file's value.
            const auto current = m_values.find(change.key);
            // An empty note records that the file did not have the key, so taking the change back
            // erases it.
            m_fileValues.emplace(change.key,
                                 current == m_values.end() ? std::nullopt : std::optional<Value>(*current));
        }
        if (change.value) {
            m_values[change.key] = *change.value;
        } else {
            m_values.erase(change.key);
        }
        // Marks this write as the key's latest, which rollBack checks before it touches the value.
        m_keyGeneration[change.key] = generation;
    }
    // Sealed in the same turn as the wipe, so no write made meanwhile slips in after it.
    m_sealed = m_sealed || sealAfter;
    // A named job: GCC 12 destroys a lambda temporary inside a co_await expression too early.
    std::function<QCoro::Task<>()> job = [this, generation] { return persist(generation); };
    try {
        co_await m_queue.enqueue<void>(std::move(job));
    } catch (const SettingsStoreError&) {
        // Memory goes back to the file's values first; then the error reaches whoever awaits the
        // setter.
        rollBack(generation, changes);
        throw;
    }
}

// Gathers the keys whose present value could not be read or would change its kind, and keeps one
// copy of the file if there are such keys. It throws when the copy cannot be made, and apply has
// not yet changed memory at that point.
void SettingsStore::keepCopyBeforeLosing(const std::vector<Change>& changes) {
    std::vector<std::string> losing;
    for (const Change& change : changes) {
        const auto current = m_values.find(change.key);
        // A key that is not stored has no value to lose.
        if (current == m_values.end()) {
            continue;
        }
        const bool unread = m_unreadKeys.count(change.key) != 0;
        bool otherKind = false;
        if (change.value) {
            const Kind was = kindOfValue(*current);
            const Kind now = kindOfValue(*change.value);
            const auto numeric = [](Kind k) { return k == Kind::integer || k == Kind::real; };
            // Replacing 1 by 1.5 is no loss, since both are numbers; replacing a text by a number
            // is. A removal counts only when the old value could not be read.
            otherKind = was != now && !(numeric(was) && numeric(now));
        }
        if (unread || otherKind) {
            losing.push_back(change.key);
        }
    }
    if (losing.empty()) {
        return;
    }
    QStringList names;
    for (const std::string& key : losing) {
        names.push_back(QLatin1Char('"') + fromUtf8(key) + QLatin1Char('"'));
    }
    // Run only once a copy exists. After a failed copy the keys stay listed, so the next write
    // tries again.
    const auto forget = [this, &losing] {
        for (const std::string& key : losing) {
            m_unreadKeys.erase(key);
        }
    };
    // One copy serves all later losses, so the folder does not fill with copies.
    if (m_keptCopyPath) {
        forget();
        // The copy was made before the first loss, while the file still held every value.
        qCWarning(lcPersistence).noquote()
            << QStringLiteral(
                   "Replacing settings key %1 that could not be read; the file as it was is kept as %2")
                   .arg(names.join(QStringLiteral(", ")), *m_keptCopyPath);
        return;
    }
    QByteArray bytes;
    QFile file(m_filePath);
    if (file.open(QIODevice::ReadOnly)) {
        // The raw bytes are copied, not the parsed values, so the copy matches the file exactly.
        bytes = file.readAll();
    } else {
        // The file went away while the app ran; what it last held is in memory.
        const std::string text = fileContent().dump(-1, ' ', false, Value::error_handler_t::replace);
        bytes = QByteArray(text.data(), qsizetype(text.size()));
    }
    const QString aside = freeSetAsideName(m_filePath);
    QSaveFile copy(aside);
    // The order matters: permissions are narrowed before the key material is written, and commit()
    // renames the finished file into place, so a failure at an earlier step leaves no partial copy
    // under that name.
    const bool written = copy.open(QIODevice::WriteOnly) && copy.setPermissions(kFilePermissions) &&
                         copy.write(bytes) == bytes.size() && copy.commit();
    if (!written) {
        throw SettingsStoreError(
            QStringLiteral("settings key %1 could not be read, and the settings store %2 "
                           "cannot be copied aside before replacing it: %3")
                .arg(names.join(QStringLiteral(", ")), m_filePath, copy.errorString()));
    }
    m_keptCopyPath = aside;
    forget();
    qCWarning(lcPersistence).noquote()
        << QStringLiteral("Replacing settings key %1 that could not be read; kept the file as it was as %2")
               .arg(names.join(QStringLiteral(", ")), aside);
    // Told after the path is set. Later losses return at the test of m_keptCopyPath above and do
    // not call it again.
    if (m_keptCopyListener) {
        m_keptCopyListener(aside);
    }
}

// A zero timer fires when the event loop next runs, so a write cannot finish without a running
// loop. The timer is tied to m_turns and does not fire once that object is destroyed.
QCoro::Task<> SettingsStore::nextTurn() {
    SharedResult<> turn;
    QTimer::singleShot(0, m_turns.get(), [turn]() mutable { turn.setValue(); });
    co_await turn;
}

// Writes the whole of m_values, not just the change that queued the job. If generations 3, 4 and 5
// are made in one turn, the job for 3 writes snapshot 5, and the jobs for 4 and 5 then find
// nothing to do.
QCoro::Task<> SettingsStore::persist(std::uint64_t generation) {
    if (m_persistedGeneration >= generation) {
        // An earlier job already wrote a snapshot that holds this change.
        co_return;
    }
    // Let the writes made in this turn of the loop join one file write.
    QCoro::Task<> turn = nextTurn();
    co_await turn;
    // Other code ran during the wait, so the test is made again.
    if (m_persistedGeneration >= generation) {
        co_return;
    }
    // Taken together with the text below, with no co_await between them, so the number and the
    // content agree.
    const std::uint64_t snapshot = m_generation;
    // Bytes that are not valid UTF-8 become U+FFFD; the strict handler would throw and the write
    // would fail.
    const std::string text = m_values.dump(-1, ' ', false, Value::error_handler_t::replace);
    // From here until the write completes, changes note what the written snapshot holds.
    m_writingFileValues = std::exchange(m_fileValues, {});
    try {
        QCoro::Task<> written = m_writer.write(QByteArray(text.data(), qsizetype(text.size())));
        co_await written;
    } catch (const SettingsStoreError&) {
        // The file still holds what it held before the snapshot.
        for (auto& [key, value] : m_writingFileValues) {
            // Overwrites a note made during the write. With 1 in the file, 2 in the snapshot and 3
            // set meanwhile, the note says 2, but the snapshot never arrived, so it must say 1
            // again.
            m_fileValues[key] = std::move(value);
        }
        m_writingFileValues.clear();
        throw;
    }
    m_writingFileValues.clear();
    // Not m_generation, which changes made during the write may have raised; those are not in the
    // file yet and need their own job.
    m_persistedGeneration = snapshot;
    ++m_fileWrites;
}

// Restores the file's value for the keys this write was the last to change. It relies on persist
// having put its notes back into m_fileValues before the error gets here.
void SettingsStore::rollBack(std::uint64_t generation, const std::vector<Change>& changes) {
    for (const Change& change : changes) {
        const auto gen = m_keyGeneration.find(change.key);
        // If generation 4 set the key and generation 5 set it again, the failure of 4 leaves the
        // value of 5 alone.
        if (gen == m_keyGeneration.end() || gen->second != generation) {
            continue; // a later write owns this key now
        }
        const auto file = m_fileValues.find(change.key);
        if (file == m_fileValues.end()) {
            continue; // already taken back by another change of this write
        }
        if (file->second) {
            m_values[change.key] = *file->second;
        } else {
            m_values.erase(change.key);
        }
        // Memory and file agree on this key again, so the next change has to note its value
        // afresh.
        m_fileValues.erase(file);
    }
}

// Rebuilds what the file last held by undoing the unwritten changes on a copy of memory. If the
// file holds 1, 2 is being written and memory holds 3, the first pass gives 2 and the second gives
// 1.
SettingsStore::Value SettingsStore::fileContent() const {
    Value content = m_values;
    // The values noted before the write on the disk now are older: they go last.
    for (const auto* noted : {&m_fileValues, &m_writingFileValues}) {
        for (const auto& [key, value] : *noted) {
            if (value) {
                content[key] = *value;
            } else {
                // The file did not have this key, so it must not show up in the rebuilt content.
                content.erase(key);
            }
        }
    }
    return content;
}

} // namespace tavrimex
