#include "async_test.h"
#include "core/history/power_history_notifier.h"
#include "core_test_support.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace tavrimex::test;

namespace {

class HistoryTest : public StoreTest {
protected:
    std::unique_ptr<PowerHistoryNotifier> makeNotifier() {
        store = openStore();
        return std::make_unique<PowerHistoryNotifier>(
            PersistenceService(store, false), [this] { return settings; }, [this] { return now; });
    }
    PowerHistoryList stored() { return loadHistory(PersistenceService(openStore(), false)); }
    static PowerHistoryEntry rec(PowerAction action, std::optional<QString> reason = {}) {
        PowerHistoryEntry r;
        r.action = action;
        r.direction = PowerHistoryDirection::incoming;
        r.result = PowerHistoryResult::ignored;
        r.reason = std::move(reason);
        return r;
    }
    void fill(PowerHistoryNotifier& n, int count) {
        std::vector<QCoro::Task<>> tasks;
        for (int i = 0; i < count; ++i) {
            tasks.push_back(n.recordPowerHistory(rec(PowerAction::lock, QString::number(i))));
        }
        for (auto& t : tasks) {
            runTask(std::move(t));
        }
    }

    SettingsState settings;
    QDateTime now = QDateTime(QDate(2025, 3, 14), QTime(8, 5, 9, 42), Qt::UTC);
    std::shared_ptr<SettingsStore> store;
};

} // namespace

TEST_F(HistoryTest, EntryIsStoredInItsJsonForm) {
    auto n = makeNotifier();
    PowerHistoryEntry r = rec(PowerAction::keepAwakeStop, QStringLiteral("rate-limit"));
    r.fingerprint = QStringLiteral("ABCDEF");
    r.deviceType = DeviceType::thisDevice;
    r.seconds = 60;
    r.statusCode = 429;
    runTask(n->recordPowerHistory(r));
    ASSERT_EQ(n->state().size(), 1);
    const PowerHistoryEntry& e = n->state().first();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(e.id).hasMatch())
        << e.id.toStdString();
    EXPECT_EQ(e.id.at(12), QLatin1Char('1')) << "a time-based UUID";
    EXPECT_EQ(e.fingerprint, QStringLiteral("abcdef"));
    const QString text = store->getStringList(QStringLiteral("history"))->first();
    EXPECT_EQ(text, QStringLiteral(
                        R"({"id":"%1","action":"keepAwakeStop","direction":"incoming","result":"ignored",)"
                        R"("timestamp":"2025-03-14T08:05:09.042Z","fingerprint":"abcdef","alias":null,)"
                        R"("deviceType":"thisDevice","ip":null,"seconds":60,"statusCode":429,)"
                        R"("reason":"rate-limit"})")
                        .arg(e.id));
    EXPECT_EQ(stored(), n->state());
}

TEST_F(HistoryTest, DepthBoundsAndOrder) {
    struct Case {
        int depth;
        int expected;
    };
    for (const Case c : {Case{3, 10}, Case{200, 200}, Case{5000, 1000}}) {
        SCOPED_TRACE(c.depth);
        QDir(folder()).removeRecursively();
        settings.historyDepth = c.depth;
        // A full history already on disk (newest first), then two new records.
        QStringList texts;
        for (int i = 0; i < c.expected + 5; ++i) {
            PowerHistoryEntry old;
            old.id = QStringLiteral("old%1").arg(i);
            old.timestamp = now.addSecs(-i - 1);
            old.reason = QStringLiteral("old %1").arg(i);
            texts.push_back(QString::fromUtf8(json::dump(toJson(old))));
        }
        runTask(openStore()->setStringList(QStringLiteral("history"), texts));
        auto n = makeNotifier();
        ASSERT_EQ(n->state().size(), c.expected + 5) << "a stored list is not cut until the next record";
        runTask(n->recordPowerHistory(rec(PowerAction::lock, QStringLiteral("new 0"))));
        runTask(n->recordPowerHistory(rec(PowerAction::lock, QStringLiteral("new 1"))));
        ASSERT_EQ(n->state().size(), c.expected);
        EXPECT_EQ(n->state()[0].reason, QStringLiteral("new 1"));
        EXPECT_EQ(n->state()[1].reason, QStringLiteral("new 0"));
        EXPECT_EQ(n->state()[2].reason, QStringLiteral("old 0"));
        EXPECT_EQ(n->state().last().reason, QStringLiteral("old %1").arg(c.expected - 3));
        EXPECT_EQ(stored(), n->state());
    }
}

TEST_F(HistoryTest, OverlappingRecordsAreAllKeptInCallOrder) {
    auto n = makeNotifier();
    auto a = n->recordPowerHistory(rec(PowerAction::sleep, QStringLiteral("a")));
    auto b = n->recordPowerHistory(rec(PowerAction::lock, QStringLiteral("b")));
    auto c = n->recordPowerHistory(rec(PowerAction::wake, QStringLiteral("c")));
    runTask(std::move(c));
    runTask(std::move(a));
    runTask(std::move(b));
    ASSERT_EQ(n->state().size(), 3);
    EXPECT_EQ(n->state()[0].reason, QStringLiteral("c"));
    EXPECT_EQ(n->state()[2].reason, QStringLiteral("a"));
    EXPECT_EQ(stored(), n->state());
}

TEST_F(HistoryTest, SaveHistoryOffRecordsNothing) {
    settings.saveHistory = false;
    auto n = makeNotifier();
    runTask(n->recordPowerHistory(rec(PowerAction::sleep)));
    EXPECT_TRUE(n->state().isEmpty());
    EXPECT_FALSE(store->contains(QStringLiteral("history")));
}

TEST_F(HistoryTest, DeleteRemoveAndClear) {
    auto n = makeNotifier();
    fill(*n, 4);
    const QString secondId = n->state()[1].id;
    runTask(n->deleteHistoryEntry(secondId));
    EXPECT_EQ(n->state().size(), 3);
    runTask(n->deleteHistoryEntry(QStringLiteral("no-such-id")));
    EXPECT_EQ(n->state().size(), 3);
    runTask(
        n->removeHistoryWhere([](const PowerHistoryEntry& e) { return e.reason == QStringLiteral("0"); }));
    EXPECT_EQ(n->state().size(), 2);
    EXPECT_EQ(stored(), n->state());
    runTask(n->clearHistory());
    EXPECT_TRUE(n->state().isEmpty());
    EXPECT_EQ(store->getStringList(QStringLiteral("history")), QStringList{});
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(HistoryTest, FailedWriteFailsOnlyItsOwnCaller) {
    auto n = makeNotifier();
    fill(*n, 1);
    breakWrites();
    auto failing = n->recordPowerHistory(rec(PowerAction::sleep, QStringLiteral("lost")));
    EXPECT_THROW(runTask(std::move(failing)), SettingsStoreError);
    EXPECT_EQ(n->state().size(), 1);
    repairWrites();
    runTask(n->recordPowerHistory(rec(PowerAction::lock, QStringLiteral("kept"))));
    ASSERT_EQ(n->state().size(), 2);
    EXPECT_EQ(n->state()[0].reason, QStringLiteral("kept"));
    EXPECT_EQ(stored(), n->state());
}

TEST_F(HistoryTest, OutgoingAndLocalEntriesTakeTheDeviceFields) {
    auto n = makeNotifier();
    FavoriteDevice f;
    f.fingerprint = QStringLiteral("fp");
    f.alias = QStringLiteral("Peer");
    f.editedAlias = QStringLiteral("Mine");
    f.deviceType = DeviceType::mac;
    f.ip = QStringLiteral("192.0.2.7");
    runTask(n->recordOutgoingCommand(f, PowerAction::sleep, QStringLiteral("192.0.2.8"),
                                     PowerHistoryResult::failed, std::nullopt, 500,
                                     QStringLiteral("server-error")));
    runTask(n->recordLocalCommand(f, PowerAction::keepAwake, PowerHistoryResult::performed, 3600));
    const PowerHistoryEntry& local = n->state()[0];
    const PowerHistoryEntry& out = n->state()[1];
    EXPECT_EQ(out.direction, PowerHistoryDirection::outgoing);
    EXPECT_EQ(out.fingerprint, QStringLiteral("fp"));
    EXPECT_EQ(out.alias, QStringLiteral("Mine"));
    EXPECT_EQ(out.ip, QStringLiteral("192.0.2.8"));
    EXPECT_EQ(out.statusCode, 500);
    EXPECT_EQ(local.direction, PowerHistoryDirection::local);
    EXPECT_EQ(local.fingerprint, std::nullopt);
    EXPECT_EQ(local.statusCode, std::nullopt);
    EXPECT_EQ(local.ip, QStringLiteral("192.0.2.7"));
    EXPECT_EQ(local.seconds, 3600);
}

TEST_F(HistoryTest, LoadReadsMinimalEntriesAndSkipsBrokenOnes) {
    const QStringList texts = {
        QStringLiteral(
            R"({"id":"a","action":"sleep","direction":"outgoing","result":"performed","timestamp":"2025-01-02T03:04:05.678Z"})"),
        QStringLiteral(
            R"({"id":"b","action":"lock","direction":"local","result":"failed","timestamp":1700000000123})"),
        QStringLiteral(
            R"({"id":"c","action":"lock","direction":"sideways","result":"failed","timestamp":"2025-01-02T03:04:05Z"})"),
        QStringLiteral(R"({"id":"d","action":"lock","direction":"local","result":"failed"})"),
        QStringLiteral("garbage"),
    };
    auto seedStore = openStore();
    runTask(seedStore->setStringList(QStringLiteral("history"), texts));
    LogCapture logs;
    const PowerHistoryList list = stored();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].id, QStringLiteral("a"));
    EXPECT_EQ(list[0].timestamp, QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5, 678), Qt::UTC));
    EXPECT_FALSE(list[0].fingerprint || list[0].alias || list[0].deviceType || list[0].ip ||
                 list[0].seconds || list[0].statusCode || list[0].reason);
    EXPECT_EQ(list[1].timestamp.toMSecsSinceEpoch(), 1700000000123LL);
}
