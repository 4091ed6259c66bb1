/*
 * Tests a settings store that keeps its values in memory and in one JSON file: reads are answered
 * from memory, and writes return tasks that finish once the file is written or fail with it. Many
 * tests write through one store and then open another on the same folder, which goes by the file
 * alone. Others cover values of another kind, damaged files, failing or slow disks, and a writer
 * process killed midway. Files kept for the user share one name pattern, whether they come from
 * opening a damaged file or from a write that would lose a value.
 */
#include "async_test.h"
#include "core/persistence/settings_store.h"
#include "core_test_support.h"
#include "slow_disk.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

using namespace tavrimex;
using namespace tavrimex::test;

namespace {

// Gives the permission bits alone: 0100600 masked with 0777 is 0600. A path that cannot be
// examined gives 0, which equals neither 0600 nor 0700, so a missing file fails the comparison.
mode_t modeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return 0;
    }
    return info.st_mode & 0777;
}

QStringList setAsideFiles(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("settings.json.unreadable-*")}, QDir::Files);
}

using SettingsStoreTest = StoreTest;

} // namespace

TEST_F(SettingsStoreTest, EveryKindSurvivesAReopen) {
    auto store = openStore();
    runTask(store->setString(QStringLiteral("text"), QStringLiteral("Grüße \"quoted\"")));
    runTask(store->setInt(QStringLiteral("big"), 4293282329LL));
    runTask(store->setBool(QStringLiteral("flag"), false));
    runTask(store->setDouble(QStringLiteral("real"), 120.0));
    runTask(store->setStringList(QStringLiteral("list"), {QStringLiteral("a"), QString()}));
    runTask(store->setStringList(QStringLiteral("empty"), {}));

    SettingsStore reopened(folder());
    EXPECT_EQ(reopened.getString(QStringLiteral("text")), QStringLiteral("Grüße \"quoted\""));
    EXPECT_EQ(reopened.getInt(QStringLiteral("big")), 4293282329LL);
    EXPECT_EQ(reopened.getBool(QStringLiteral("flag")), false);
    EXPECT_EQ(reopened.getDouble(QStringLiteral("real")), 120.0);
    // getDouble accepts integers too, so the value alone would not show that 120.0 had been
    // written as 120. The kind does.
    EXPECT_EQ(reopened.kindOf(QStringLiteral("real")), SettingsStore::Kind::real);
    EXPECT_EQ(reopened.getStringList(QStringLiteral("list")), (QStringList{QStringLiteral("a"), QString()}));
    // An empty list must come back as a list, not as an absent key.
    EXPECT_EQ(reopened.getStringList(QStringLiteral("empty")), QStringList{});
    EXPECT_FALSE(reopened.setAsidePath().has_value());
}

TEST_F(SettingsStoreTest, WriteIsVisibleAtOnceAndRemoveDeletesFromTheFile) {
    auto store = openStore();
    auto pending = store->setInt(QStringLiteral("port"), 5);
    // Reads are served from memory before the file write completes.
    EXPECT_EQ(store->getInt(QStringLiteral("port")), 5);
    runTask(std::move(pending));
    runTask(store->remove(QStringLiteral("port")));
    EXPECT_FALSE(store->contains(QStringLiteral("port")));
    EXPECT_FALSE(SettingsStore(folder()).contains(QStringLiteral("port")));
}

TEST_F(SettingsStoreTest, FileIsPrivateToTheUser) {
    // Under umask 022 a new folder would normally get 0755 and a new file 0644, so finding 0700
    // and 0600 shows that the store sets its own modes. The umask belongs to the whole process and
    // is put back at the end.
    const mode_t previous = ::umask(022);
    auto store = openStore();
    runTask(store->setString(QStringLiteral("key"), QStringLiteral("secret")));
    EXPECT_EQ(modeOf(folder()), mode_t(0700));
    EXPECT_EQ(modeOf(filePath()), mode_t(0600));

    // A file left readable by someone else is tightened by the next write.
    ::chmod(QFile::encodeName(filePath()).constData(), 0644);
    runTask(store->setString(QStringLiteral("key"), QStringLiteral("secret2")));
    EXPECT_EQ(modeOf(filePath()), mode_t(0600));
    ::umask(previous);
}

TEST_F(SettingsStoreTest, WrongKindReadsAsAbsentWithAWarning) {
    writeRawFile(R"({"port":"41285","flag":1,"name":7,"list":["a",1],"real":"x","obj":{"a":1}})");
    auto store = openStore();
    // Capture begins after the open, so the warning has to come from the typed reads below.
    LogCapture logs;
    EXPECT_FALSE(store->getInt(QStringLiteral("port")));
    EXPECT_FALSE(store->getBool(QStringLiteral("flag")));
    EXPECT_FALSE(store->getString(QStringLiteral("name")));
    // One element that is not a string makes the whole list absent; no shortened list is returned.
    EXPECT_FALSE(store->getStringList(QStringLiteral("list")));
    EXPECT_FALSE(store->getDouble(QStringLiteral("real")));
    EXPECT_FALSE(store->getString(QStringLiteral("obj")));
    EXPECT_TRUE(logs.contains(QStringLiteral("Persistence"), QtWarningMsg, QStringLiteral("\"port\"")));
    // An integer is a valid real number: JSON does not tell 120 from 120.0.
    EXPECT_EQ(store->getDouble(QStringLiteral("flag")), 1.0);
    // Values it cannot read are kept as they are.
    runTask(store->setBool(QStringLiteral("other"), true));
    EXPECT_EQ(store->kindOf(QStringLiteral("obj")), SettingsStore::Kind::other);
    EXPECT_TRUE(SettingsStore(folder()).contains(QStringLiteral("obj")));
    EXPECT_FALSE(store->keptCopyPath()) << "a write of another key loses nothing";
    EXPECT_TRUE(setAsideFiles(folder()).isEmpty());
}

// Regression: a value read as absent because of its kind was replaced by the next write
// without a trace of what the user had.
TEST_F(SettingsStoreTest, AnIntegralRealReadsAsItsInteger) {
    writeRawFile(R"({"one": 1.0, "minus": -3.0, "half": 1.5, "huge": 1e300, "top": 9223372036854775808.0})");
    auto store = openStore();
    EXPECT_EQ(store->getInt(QStringLiteral("one")), 1);
    EXPECT_EQ(store->getInt(QStringLiteral("minus")), -3);
    EXPECT_EQ(store->getInt(QStringLiteral("half")), std::nullopt);
    EXPECT_EQ(store->getInt(QStringLiteral("huge")), std::nullopt);
    // The largest signed 64-bit integer is 9223372036854775807. As a double it rounds up to 2^63,
    // so a check for "at most that double" would let this value through to a conversion that
    // overflows.
    EXPECT_EQ(store->getInt(QStringLiteral("top")), std::nullopt) << "2^63 is out of range";
    EXPECT_EQ(store->getDouble(QStringLiteral("one")), 1.0);
}

TEST_F(SettingsStoreTest, AWriteThatWouldLoseAnUnreadValueKeepsTheFileFirst) {
    const QByteArray planted =
        R"({"theme_mode":5,"port":"41285","history":"x","big":18446744073709551615,"alias":"Desk","n":120,"extra":true})";
    // The flag loses says whether the step destroys a value that could not be read as the kind in
    // use. Text over text or a real over an integer does not count as a loss, nor does removing a
    // readable alias. The value of big is 2^64 - 1, beyond the signed 64-bit range, so getInt
    // cannot return it.
    const struct {
        const char* name;
        std::function<QCoro::Task<>(SettingsStore&)> write;
        bool loses;
    } cases[] = {
        {"write over a value read as absent",
         [](SettingsStore& st) {
             // The read that comes back empty is not what triggers the copy: the history case
             // below writes without reading first and expects a copy as well.
             EXPECT_FALSE(st.getString(QStringLiteral("theme_mode")));
             return st.setString(QStringLiteral("theme_mode"), QStringLiteral("dark"));
         },
         true},
        {"removal of a value read as absent",
         [](SettingsStore& st) {
             EXPECT_FALSE(st.getInt(QStringLiteral("port")));
             return st.remove(QStringLiteral("port"));
         },
         true},
        {"write of another kind, never read",
         [](SettingsStore& st) { return st.setStringList(QStringLiteral("history"), {QStringLiteral("e")}); },
         true},
        {"write over an integer out of range",
         [](SettingsStore& st) {
             EXPECT_FALSE(st.getInt(QStringLiteral("big")));
             return st.setInt(QStringLiteral("big"), 1);
         },
         true},
        {"write over a readable value",
         [](SettingsStore& st) { return st.setString(QStringLiteral("alias"), {}); }, false},
        {"a real number over an integer",
         [](SettingsStore& st) { return st.setDouble(QStringLiteral("n"), 1.5); }, false},
        {"removal of a readable value", [](SettingsStore& st) { return st.remove(QStringLiteral("alias")); },
         false},
        {"reset of every key",
         [](SettingsStore& st) {
             // A reset asks for every key to go, so no copy is expected even though an unreadable
             // value was seen just before.
             EXPECT_FALSE(st.getString(QStringLiteral("theme_mode")));
             return st.clear();
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Also removes the copy made by the previous case, which would otherwise be counted again.
        QDir(folder()).removeRecursively();
        writeRawFile(planted);
        auto store = openStore();
        QStringList told;
        store->setKeptCopyListener([&told](const QString& path) { told << path; });
        runTask(c.write(*store));
        ASSERT_EQ(store->keptCopyPath().has_value(), c.loses);
        EXPECT_EQ(setAsideFiles(folder()).size(), c.loses ? 1 : 0);
        if (!c.loses) {
            EXPECT_TRUE(told.isEmpty());
            continue;
        }
        EXPECT_EQ(told, QStringList{*store->keptCopyPath()});
        QFile copy(*store->keptCopyPath());
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        // The copy must not contain the new value, so it has to be made before the file is
        // replaced.
        EXPECT_EQ(copy.readAll(), planted) << "the copy is the file as it was";
        EXPECT_EQ(modeOf(*store->keptCopyPath()), mode_t(0600)) << "it holds the private key too";

        // One copy per run: it already holds every value the file had.
        EXPECT_FALSE(store->getString(QStringLiteral("extra")));
        runTask(store->setString(QStringLiteral("extra"), QStringLiteral("y")));
        EXPECT_EQ(setAsideFiles(folder()).size(), 1);
        EXPECT_EQ(told.size(), 1);
    }
}

TEST_F(SettingsStoreTest, AWriteWhoseCopyCannotBeMadeFailsAndChangesNothing) {
    writeRawFile(R"({"theme_mode":5})");
    auto store = openStore();
    EXPECT_FALSE(store->getString(QStringLiteral("theme_mode")));
    breakWrites();
    EXPECT_THROW(runTask(store->remove(QStringLiteral("theme_mode"))), SettingsStoreError);
    // The planted 5 is still an integer in memory: a failed removal must not look done.
    EXPECT_EQ(store->kindOf(QStringLiteral("theme_mode")), SettingsStore::Kind::integer);
    EXPECT_FALSE(store->keptCopyPath());
    repairWrites();
    // The value is still known as unread: the next try keeps the copy first.
    runTask(store->remove(QStringLiteral("theme_mode")));
    ASSERT_TRUE(store->keptCopyPath());
    EXPECT_FALSE(SettingsStore(folder()).contains(QStringLiteral("theme_mode")));
}

TEST_F(SettingsStoreTest, UnreadableFileIsKeptAsideAndReplaced) {
    const QByteArray valid = R"({"version":2,"alias":"Desk","key":"MIIE"})";
    // Each entry must be treated as unreadable. The second is given an explicit length because it
    // contains NUL bytes, where a plain C string would end. An empty file counts as damaged too,
    // not as a store without keys.
    const QList<QByteArray> damaged = {
        valid.left(valid.size() / 2),                   // truncated
        QByteArray("\x89PNG\r\n\x1a\n\0\0garbage", 18), // garbage
        QByteArray("[1,2,3]"),                          // JSON, but not an object
        QByteArray(),                                   // empty
    };
    for (const QByteArray& bytes : damaged) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        QDir(folder()).removeRecursively();
        writeRawFile(bytes);
        LogCapture logs;
        auto store = openStore();
        ASSERT_TRUE(store->setAsidePath().has_value());
        // Nothing is salvaged from a damaged file. The truncated case keeps 20 of its 41 bytes,
        // which include the complete version entry, and still the store starts empty.
        EXPECT_TRUE(store->keys().isEmpty());
        QFile aside(*store->setAsidePath());
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), bytes) << "the damaged file must be kept byte for byte";
        EXPECT_EQ(setAsideFiles(folder()).size(), 1);
        EXPECT_TRUE(
            logs.contains(QStringLiteral("Persistence"), QtWarningMsg, QStringLiteral("could not be read")));

        runTask(store->setInt(QStringLiteral("version"), 2));
        SettingsStore reopened(folder());
        EXPECT_EQ(reopened.getInt(QStringLiteral("version")), 2);
        EXPECT_FALSE(reopened.setAsidePath().has_value());
    }
}

// The parser's own message quotes what it last read: a file cut inside the private key
// printed a kilobyte of it in the warning.
TEST_F(SettingsStoreTest, AnUnreadableFileIsDescribedWithoutItsContent) {
    const QByteArray secret = "MIIEowIBAAKCAQEA" + QByteArray(1400, 'Q');
    const QByteArray whole =
        R"({"version":2,"pairs":["0123456789abcdef0123456789abcdef"],"key":")" + secret + R"("})";
    // The whole text is 65 + 1416 + 2 = 1483 bytes, so its first half, 741 bytes, ends well inside
    // the run of Q. The second entry stops right after the quote and 012 of the identifier.
    const QList<QByteArray> damaged = {
        whole.left(whole.size() / 2),                           // cut inside the key
        whole.left(whole.indexOf("0123")) + "012",              // cut inside a pairing identifier
        QByteArray(R"({"key":")" + secret + "\xff\xfe\"}"),     // ill-formed UTF-8 right after it
        QByteArray(R"({"n":1e999,"key":")" + secret + R"("})"), // a number out of range
    };
    for (const QByteArray& bytes : damaged) {
        SCOPED_TRACE(bytes.left(60).toStdString());
        QDir(folder()).removeRecursively();
        writeRawFile(bytes);
        LogCapture logs;
        auto store = openStore();
        ASSERT_TRUE(store->setAsidePath().has_value());
        // With no record at all, the loop below would pass without checking anything.
        ASSERT_FALSE(logs.records().isEmpty());
        for (const LogCapture::Record& record : logs.records()) {
            EXPECT_FALSE(record.message.contains(QStringLiteral("MIIE"))) << record.message.toStdString();
            EXPECT_FALSE(record.message.contains(QStringLiteral("QQQQ"))) << record.message.toStdString();
            // The quote is part of the search text: a byte offset such as 4012 contains 012 and
            // must not fail the test.
            EXPECT_FALSE(record.message.contains(QStringLiteral("\"012"))) << record.message.toStdString();
        }
        EXPECT_TRUE(
            logs.contains(QStringLiteral("Persistence"), QtWarningMsg, QStringLiteral("at byte")) ||
            logs.contains(QStringLiteral("Persistence"), QtWarningMsg, QStringLiteral("out of range")));
    }
}

TEST_F(SettingsStoreTest, SecondDamagedFileGetsItsOwnName) {
    writeRawFile("{");
    const QString first = *openStore()->setAsidePath();
    writeRawFile("}");
    const QString second = *openStore()->setAsidePath();
    // The two opens follow each other within moments. A name built only from a clock in whole
    // seconds could repeat, and the second file would then replace the first.
    EXPECT_NE(first, second);
    EXPECT_EQ(setAsideFiles(folder()).size(), 2);
}

TEST_F(SettingsStoreTest, WritesOfOneTurnShareOneFileWriteAndKeepOrder) {
    auto store = openStore();
    std::vector<QCoro::Task<>> writes;
    for (int i = 0; i < 50; ++i) {
        // Each call queues its write at once, and no event loop runs before the first runTask, so
        // all fifty are waiting when the file is written. The last value, 49, is the one that
        // stays.
        writes.push_back(store->setInt(QStringLiteral("counter"), i));
    }
    for (auto& w : writes) {
        runTask(std::move(w));
    }
    EXPECT_EQ(store->fileWriteCount(), 1);
    EXPECT_EQ(SettingsStore(folder()).getInt(QStringLiteral("counter")), 49);
}

// Fault: the file was written and synced on the event loop, so a disk that took seconds to sync
// held every timer (the exit's limits among them) for as long.
TEST_F(SettingsStoreTest, ASlowDiskHoldsNeitherTheLoopNorTheWritesMadeMeanwhile) {
    auto store = openStore();
    runTask(store->setInt(QStringLiteral("a"), 1));
    // Held in an optional so that the test can end the delay itself with reset, once the two later
    // writes are queued.
    std::optional<SlowDisk> disk(std::in_place, 5s);
    auto first = store->setInt(QStringLiteral("a"), 2);
    bool ticked = false;
    QTimer::singleShot(50ms, [&] { ticked = true; });
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(runLoopUntil([&] { return ticked; }, 3s));
    // The limit of 2500 ms is far above the 50 ms timer and below the 5 s given to SlowDisk, so a
    // loop held up by the sync would exceed it.
    EXPECT_LT(clock.elapsed(), 2500) << "the loop ran while the disk synced";
    EXPECT_EQ(store->getInt(QStringLiteral("a")), 2);

    // Made while the first is on the disk: they go together into the next file write.
    auto second = store->setInt(QStringLiteral("b"), 3);
    auto third = store->setInt(QStringLiteral("a"), 4);
    runLoopFor(50ms);
    EXPECT_EQ(SettingsStore(folder()).getInt(QStringLiteral("a")), 1) << "the file is the last whole one";
    disk.reset(); // the disk answers
    runTask(std::move(first));
    runTask(std::move(second));
    runTask(std::move(third));
    // One file write for a = 1, one for a = 2, and one shared by b = 3 and a = 4.
    EXPECT_EQ(store->fileWriteCount(), 3);
    SettingsStore reopened(folder());
    EXPECT_EQ(reopened.getInt(QStringLiteral("a")), 4);
    EXPECT_EQ(reopened.getInt(QStringLiteral("b")), 3);
}

// Fault this pins: a failed write took memory back to the snapshot it failed to write, not to
// what the file holds, when the key changed again while that write was on the disk.
TEST_F(SettingsStoreTest, AWriteThatFailsOnTheDiskTakesMemoryBackToTheFile) {
    auto store = openStore();
    runTask(store->setInt(QStringLiteral("a"), 1));
    std::optional<SlowDisk> disk(std::in_place, 2s);
    auto failing = store->setInt(QStringLiteral("a"), 2);
    // Without this turn of the loop both writes of a would share one file write, and the later one
    // would not overlap a write already under way.
    runLoopFor(50ms); // syncing now
    auto later = store->setInt(QStringLiteral("a"), 3);
    breakWrites(); // the synced file cannot be put in place
    disk.reset();
    EXPECT_THROW(runTask(std::move(failing)), SettingsStoreError);
    EXPECT_THROW(runTask(std::move(later)), SettingsStoreError);
    // Memory went from 1 to 2 to 3. Undoing only the later write would leave 2, a value the file
    // never held.
    EXPECT_EQ(store->getInt(QStringLiteral("a")), 1);
    repairWrites();
    EXPECT_EQ(SettingsStore(folder()).getInt(QStringLiteral("a")), 1);
}

// The store going while its write is on a disk that does not answer must neither wait for the
// disk nor leave half a file: the write ends by itself, and the file is the old or the new one.
TEST_F(SettingsStoreTest, AStoreThatGoesWithAWriteOnTheDiskDoesNotWaitForIt) {
    auto store = openStore();
    runTask(store->setInt(QStringLiteral("a"), 1));
    std::optional<SlowDisk> disk(std::in_place, 5s);
    auto pending = store->setInt(QStringLiteral("a"), 2);
    runLoopFor(50ms); // on the disk now
    QElapsedTimer clock;
    clock.start();
    store.reset();
    EXPECT_LT(clock.elapsed(), 2500) << "closing did not wait for the disk";
    EXPECT_EQ(SettingsStore(folder()).getInt(QStringLiteral("a")), 1);
    disk.reset();
    // Each poll opens a store of its own, since the one that began the write is gone.
    EXPECT_TRUE(runLoopUntil([&] { return SettingsStore(folder()).getInt(QStringLiteral("a")) == 2; }, 5s))
        << "the write on the disk finished by itself";
}

TEST_F(SettingsStoreTest, FailedWriteFailsItsCallerAndRollsBackOnlyItsOwnKeys) {
    auto store = openStore();
    runTask(store->setInt(QStringLiteral("a"), 1));
    breakWrites();
    EXPECT_THROW(runTask(store->setInt(QStringLiteral("a"), 2)), SettingsStoreError);
    EXPECT_EQ(store->getInt(QStringLiteral("a")), 1) << "memory goes back to what the file holds";

    // Overlapping failed writes: each fails its own caller, and memory ends at the file's value.
    auto first = store->setInt(QStringLiteral("a"), 3);
    auto second = store->setInt(QStringLiteral("a"), 4);
    auto other = store->setInt(QStringLiteral("c"), 9);
    EXPECT_THROW(runTask(std::move(first)), SettingsStoreError);
    EXPECT_THROW(runTask(std::move(second)), SettingsStoreError);
    EXPECT_THROW(runTask(std::move(other)), SettingsStoreError);
    EXPECT_EQ(store->getInt(QStringLiteral("a")), 1);
    EXPECT_FALSE(store->contains(QStringLiteral("c")));

    repairWrites();
    // A failed value left behind in memory could reach the file together with b, so a is checked
    // again after this write.
    runTask(store->setInt(QStringLiteral("b"), 5));
    SettingsStore reopened(folder());
    EXPECT_EQ(reopened.getInt(QStringLiteral("a")), 1);
    EXPECT_EQ(reopened.getInt(QStringLiteral("b")), 5);
}

TEST_F(SettingsStoreTest, ClearRemovesEveryKeyInMemoryAndInTheFile) {
    auto store = openStore();
    runTask(store->setInt(QStringLiteral("a"), 1));
    runTask(store->setString(QStringLiteral("b"), QStringLiteral("x")));
    runTask(store->clear());
    EXPECT_TRUE(store->keys().isEmpty());
    EXPECT_TRUE(SettingsStore(folder()).keys().isEmpty());
}

TEST_F(SettingsStoreTest, FolderThatCannotBeMadeFailsToOpen) {
    // The parent has to exist first. A plain file then takes the folder's name, so the folder
    // cannot be made.
    QDir().mkpath(settingsDir.path());
    QFile blocker(folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    EXPECT_THROW(SettingsStore store(folder()), SettingsStoreError);
}

// A crash in the middle of a burst of writes must leave a readable file that holds every
// write up to some point and none after it.
TEST_F(SettingsStoreTest, KillDuringABurstLeavesAPrefixOfTheWrites) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        QDir(folder()).removeRecursively();
        QProcess writer;
        writer.setProcessChannelMode(QProcess::SeparateChannels);
        writer.start(QStringLiteral(STORE_WRITER_PATH), {folder()});
        ASSERT_TRUE(writer.waitForStarted(5000));
        int acked = -1;
        QByteArray out;
        // The targets are 20, 57 and 94. The writer reports after each burst of ten, as 9, 19, 29
        // and so on, so the kill comes at 29, 59 and 99 or later.
        const int target = 20 + round * 37;
        ASSERT_TRUE(runLoopUntil(
            [&] {
                out += writer.readAllStandardOutput();
                const auto lines = out.split('\n');
                for (const QByteArray& line : lines) {
                    if (line.startsWith("acked ")) {
                        // Output can arrive cut inside a line, so "acked 29" may first read as
                        // "acked 2". Such a beginning is never larger than the full number, and
                        // the maximum keeps the highest seen.
                        acked = std::max(acked, line.mid(6).toInt());
                    }
                }
                return acked >= target;
            },
            10s));
        writer.kill(); // SIGKILL
        ASSERT_TRUE(writer.waitForFinished(5000));

        QFile file(filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The last argument turns parse exceptions off, so a damaged file gives a discarded value
        // that the next check can report.
        const auto json = nlohmann::ordered_json::parse(file.readAll().toStdString(), nullptr, false);
        ASSERT_FALSE(json.is_discarded()) << "the file must be whole";
        ASSERT_TRUE(json.is_object());
        const int counter = json.at("counter").get<int>();
        // The counter may be ahead of acked, as a burst can reach the file before its report is
        // printed or read.
        EXPECT_GE(counter, acked) << "an acknowledged write must be in the file";
        // The writer sets k29 just before it sets counter to 29, so a counter of 29 requires k0 to
        // k29 to be present.
        for (int i = 0; i <= counter; ++i) {
            ASSERT_TRUE(json.contains("k" + std::to_string(i))) << i;
        }
        // A key beyond the counter would mean that the file was cut between the two writes of a
        // pair. Both are made in one turn, and writes of one turn go into the same file write.
        EXPECT_FALSE(json.contains("k" + std::to_string(counter + 1)));

        SettingsStore reopened(folder());
        EXPECT_FALSE(reopened.setAsidePath().has_value());
        EXPECT_EQ(reopened.getInt(QStringLiteral("counter")), counter);
    }
}
