/*
 * Covers the list of favourite devices at two levels: plain functions that turn one list into
 * another, and the notifier that applies them, stores the result and then publishes it. Dispatched
 * actions form a queue, so each works on the list its predecessor left, and a failed one leaves
 * the list as it was. Updates reported by peers are gathered into shared writes. Tests compare the
 * published state with what a newly opened store reads from disk, and count file writes and
 * notifications to see what was skipped.
 */
#include "async_test.h"
#include "core/favorites/favorites_notifier.h"
#include "core/favorites/favorites_store.h"
#include "core_test_support.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace tavrimex::test;

namespace {

// The fingerprint decides whether two records are the same peer. By default it follows the name,
// so "A" gets "fp-a"; passing one explicitly makes records with different names stand for one
// peer.
FavoriteDevice favorite(const QString& name, const QString& fingerprint = {}) {
    FavoriteDevice f;
    f.id = QStringLiteral("id-") + name;
    f.fingerprint = fingerprint.isEmpty() ? QStringLiteral("fp-") + name.toLower() : fingerprint;
    f.ip = QStringLiteral("192.0.2.1");
    f.port = 41285;
    f.alias = name;
    f.deviceType = DeviceType::windows;
    return f;
}

QStringList aliases(const FavoriteList& list) {
    QStringList out;
    for (const auto& f : list) {
        out.push_back(f.alias);
    }
    return out;
}

class FavoritesTest : public StoreTest {
protected:
    // The test keeps a share of the notifier's store, so it can count writes and read raw values.
    std::unique_ptr<FavoritesNotifier> makeNotifier() {
        store = openStore();
        return std::make_unique<FavoritesNotifier>(PersistenceService(store, false));
    }
    // Opens another store on the same folder, so the result comes from the file and not from the
    // notifier's memory.
    FavoriteList reloaded() { return loadFavoriteDevices(PersistenceService(openStore(), false)).favorites; }

    std::shared_ptr<SettingsStore> store;
};

} // namespace

TEST(FavoriteActionsTest, MoveTable) {
    const FavoriteList abcd = {favorite("A"), favorite("B"), favorite("C"), favorite("D")};
    struct Case {
        int from, to;
        QStringList expected;
    };
    // The target index counts after the entry has been taken out. For 0 to 2, removing A leaves B,
    // C, D, and inserting at 2 gives B, C, A, D.
    for (const Case& c : {Case{0, 2, {"B", "C", "A", "D"}}, Case{3, 1, {"A", "D", "B", "C"}},
                          Case{2, 2, {"A", "B", "C", "D"}}, Case{0, 3, {"B", "C", "D", "A"}}}) {
        EXPECT_EQ(aliases(moveFavorite(abcd, c.from, c.to)), c.expected) << c.from << "->" << c.to;
    }
    EXPECT_THROW(moveFavorite(abcd, 4, 0), std::out_of_range);
    EXPECT_THROW(moveFavorite(abcd, 0, -1), std::out_of_range);
}

TEST(FavoriteActionsTest, AddReplacesInPlaceOrAppends) {
    const FavoriteList ab = {favorite("A"), favorite("B")};
    // It shares the fingerprint of "A" under a new name, so it must take over index 0 instead of
    // being appended.
    FavoriteDevice newA = favorite("A2", QStringLiteral("fp-a"));
    newA.pairId = QStringLiteral("p");
    const FavoriteList replaced = addOrReplaceFavorite(ab, newA);
    EXPECT_EQ(aliases(replaced), (QStringList{"A2", "B"}));
    EXPECT_EQ(replaced[0], newA);
    EXPECT_EQ(aliases(addOrReplaceFavorite(ab, favorite("C"))), (QStringList{"A", "B", "C"}));
    // An unknown fingerprint is no error and gives an equal list. The next check shows that
    // duplicates go together, not just the first match.
    EXPECT_TRUE(removeFavorite(ab, QStringLiteral("fp-x")) == ab);
    EXPECT_EQ(aliases(removeFavorite({favorite("A"), favorite("B"), favorite("A")}, QStringLiteral("fp-a"))),
              QStringList{"B"});
}

TEST(FavoriteActionsTest, UpdateFromPeerChangesOnlyWhatThePeerOwns) {
    // The edited alias, hidden flag, own allowed actions, pair id and model are set to unusual
    // values, so an update that overwrote them would be noticed.
    FavoriteDevice a = favorite("A");
    a.editedAlias = QStringLiteral("Mine");
    a.hideDevice = true;
    a.allowedPowerActions = 6;
    a.pairId = QStringLiteral("pair");
    a.deviceModel = QStringLiteral("Model");
    a.macAddresses = QStringList{QStringLiteral("aa:bb")};
    const FavoriteList list = {a};

    // No address list is given while wake is allowed. That means "not reported", so the stored
    // list does not count as a difference.
    UpdateFavoriteAction same{
        a.fingerprint, a.alias, a.ip, a.port, true, std::nullopt, a.remoteAllowedPowerActions};
    // An empty result stands for no change, which lets the caller skip the write. An unknown peer
    // gives the same result and is not added.
    EXPECT_FALSE(updateFavoriteFromPeer(list, same)) << "nothing new: nothing to write";
    UpdateFavoriteAction unknown = same;
    unknown.fingerprint = QStringLiteral("fp-zzz");
    EXPECT_FALSE(updateFavoriteFromPeer(list, unknown));

    UpdateFavoriteAction fresh{
        a.fingerprint, QStringLiteral("New"), QStringLiteral("192.0.2.9"), 5000, true, std::nullopt, 2};
    FavoriteDevice u = (*updateFavoriteFromPeer(list, fresh))[0];
    EXPECT_EQ(u.alias, QStringLiteral("New"));
    EXPECT_EQ(u.ip, QStringLiteral("192.0.2.9"));
    EXPECT_EQ(u.port, 5000);
    EXPECT_EQ(u.remoteAllowedPowerActions, 2);
    EXPECT_EQ(u.macAddresses, a.macAddresses) << "no list sent: the stored one stays";
    EXPECT_EQ(u.editedAlias, a.editedAlias);
    EXPECT_EQ(u.hideDevice, true);
    EXPECT_EQ(u.allowedPowerActions, 6);
    EXPECT_EQ(u.pairId, a.pairId);
    EXPECT_EQ(u.deviceModel, a.deviceModel);
    EXPECT_EQ(u.id, a.id);

    UpdateFavoriteAction noWake = same;
    // With wake refused, the stored addresses are cleared and the list sent along is ignored.
    noWake.allowWakeOnLan = false;
    noWake.macAddresses = QStringList{QStringLiteral("cc:dd")};
    EXPECT_EQ((*updateFavoriteFromPeer(list, noWake))[0].macAddresses, std::nullopt);

    // An absent list and an empty one are different values, and the order of the entries matters
    // as well.
    EXPECT_FALSE(listsEqual(std::nullopt, QStringList{}));
    EXPECT_TRUE(listsEqual(std::nullopt, std::nullopt));
    EXPECT_FALSE(listsEqual(QStringList{"a", "b"}, QStringList{"b", "a"}));
}

TEST(FavoriteActionsTest, AllowedActionsLookup) {
    FavoriteDevice a = favorite("A");
    a.allowedPowerActions = 4;
    a.ip = QStringLiteral("192.0.2.5");
    const FavoriteList list = {a};
    // The address is used only when no fingerprint is given. Once there is one it decides alone,
    // so "fp-b" at the address of A gets the default 1022 and not A's 4.
    EXPECT_EQ(allowedActionsFor(list, std::nullopt, QStringLiteral("192.0.2.5")), 4);
    EXPECT_EQ(allowedActionsFor(list, QStringLiteral("fp-a"), QStringLiteral("192.0.2.99")), 4);
    EXPECT_EQ(allowedActionsFor(list, QStringLiteral("fp-b"), QStringLiteral("192.0.2.5")), 1022);
    EXPECT_EQ(allowedActionsFor(list, std::nullopt, QStringLiteral("192.0.2.6")), 1022);
}

TEST_F(FavoritesTest, ActionsPersistBeforeTheyPublish) {
    auto n = makeNotifier();
    EXPECT_TRUE(n->state().isEmpty());
    ChangeCounter changed(n.get());
    runTask(n->dispatch(AddFavoriteAction{favorite("A")}));
    runTask(n->dispatch(AddFavoriteAction{favorite("B")}));
    runTask(n->dispatch(MoveFavoriteAction{1, 0}));
    EXPECT_EQ(aliases(n->state()), (QStringList{"B", "A"}));
    EXPECT_EQ(reloaded(), n->state());
    // The move has to reach the stored order too, so B comes first in the file's list.
    EXPECT_EQ(store->getStringList(QStringLiteral("devices"))->first(), favoriteToJson(favorite("B")));

    // An update that reports nothing new writes nothing and publishes nothing.
    const int writes = store->fileWriteCount();
    const int notified = changed.count();
    const FavoriteDevice a = favorite("A");
    runTask(
        n->dispatch(UpdateFavoriteAction{a.fingerprint, a.alias, a.ip, a.port, true, std::nullopt, 1022}));
    EXPECT_EQ(store->fileWriteCount(), writes);
    EXPECT_EQ(changed.count(), notified);

    runTask(n->dispatch(RemoveFavoriteAction{QStringLiteral("fp-b")}));
    EXPECT_EQ(aliases(n->state()), QStringList{"A"});
    runTask(n->dispatch(RemoveFavoriteAction{QStringLiteral("fp-a")}));
    // Removing the last entry stores an empty list; the key itself stays.
    EXPECT_EQ(store->getStringList(QStringLiteral("devices")), QStringList{});
    // The list is empty, so index 0 is already out of range, and the exception passes through
    // dispatch to the caller.
    EXPECT_THROW(runTask(n->dispatch(MoveFavoriteAction{0, 1})), std::out_of_range);
}

// Overlapping actions used to read the same old list and the later write dropped the other's change.
TEST_F(FavoritesTest, OverlappingActionsRunInOrderAndLoseNothing) {
    auto n = makeNotifier();
    const FavoriteDevice a = favorite("A");
    // All six are dispatched before any is waited for. In order they give A, B, then A-new, B,
    // then A-new, B, C, then C, A-new, B after the move, and C, A-new at the end. Index 2 is valid
    // only if both earlier adds have been applied.
    std::vector<QCoro::Task<>> tasks;
    tasks.push_back(n->dispatch(AddFavoriteAction{a}));
    tasks.push_back(n->dispatch(AddFavoriteAction{favorite("B")}));
    tasks.push_back(n->dispatch(
        UpdateFavoriteAction{a.fingerprint, QStringLiteral("A-new"), a.ip, 1, true, std::nullopt, 2}));
    tasks.push_back(n->dispatch(AddFavoriteAction{favorite("C")}));
    tasks.push_back(n->dispatch(MoveFavoriteAction{2, 0}));
    tasks.push_back(n->dispatch(RemoveFavoriteAction{QStringLiteral("fp-b")}));
    for (auto& t : tasks) {
        runTask(std::move(t));
    }
    EXPECT_EQ(aliases(n->state()), (QStringList{"C", "A-new"}));
    EXPECT_EQ(reloaded(), n->state());
}

// Fault: each paired peer whose record changed cost a rewrite and sync of the whole store, so
// 50 peers coming online at once rewrote it 50 times.
TEST_F(FavoritesTest, ABurstOfPeerUpdatesIsOneWriteAndNoUpdateIsLost) {
    auto n = makeNotifier();
    constexpr int kPeers = 50;
    std::vector<QCoro::Task<>> adds;
    for (int i = 0; i < kPeers; ++i) {
        adds.push_back(n->dispatch(AddFavoriteAction{favorite(QStringLiteral("P%1").arg(i))}));
    }
    for (auto& add : adds) {
        runTask(std::move(add));
    }
    // Everything but the address equals the stored record, so the address alone decides whether a
    // report is news.
    const auto update = [&](int i, const QString& ip) {
        const FavoriteDevice f = favorite(QStringLiteral("P%1").arg(i));
        return n->dispatch(
            UpdateFavoriteAction{f.fingerprint, f.alias, ip, f.port, true, std::nullopt, 1022});
    };
    // Counter and write count start after the adds, which have writes of their own.
    ChangeCounter changed(n.get());
    const int before = store->fileWriteCount();
    // Starting the whole burst before waiting lets the updates meet in one write. Waiting for each
    // in turn would give them no chance to be joined.
    std::vector<QCoro::Task<>> burst;
    for (int i = 0; i < kPeers; ++i) {
        burst.push_back(update(i, QStringLiteral("198.51.100.%1").arg(i + 1)));
    }
    for (auto& u : burst) {
        runTask(std::move(u));
    }
    EXPECT_EQ(store->fileWriteCount(), before + 1) << "the burst is one write";
    EXPECT_EQ(changed.count(), 1);
    for (int i = 0; i < kPeers; ++i) {
        EXPECT_EQ(reloaded()[i].ip, QStringLiteral("198.51.100.%1").arg(i + 1)) << "answered once stored";
    }

    // Reports within the gap after that write wait and share the next one; one that tells
    // nothing new is answered at once.
    QElapsedTimer clock;
    clock.start();
    // Peer 0 already got this address in the burst, so there is nothing to store and the answer
    // need not wait.
    runTask(update(0, QStringLiteral("198.51.100.1")));
    EXPECT_LT(clock.elapsed(), 500) << "nothing new: no wait for the gap";
    std::vector<QCoro::Task<>> late;
    for (int i = 0; i < 10; ++i) {
        late.push_back(update(i, QStringLiteral("203.0.113.%1").arg(i + 1)));
        // Ten reports 10 ms apart take about 100 ms and differ in their moment of arrival, yet
        // they must share one write, which brings the total to two since the snapshot.
        runLoopFor(10ms);
    }
    for (auto& u : late) {
        runTask(std::move(u));
    }
    EXPECT_EQ(store->fileWriteCount(), before + 2);
    EXPECT_EQ(reloaded()[9].ip, QStringLiteral("203.0.113.10"));
}

TEST_F(FavoritesTest, FailedWriteKeepsTheListAndLaterActionsRun) {
    auto n = makeNotifier();
    runTask(n->dispatch(AddFavoriteAction{favorite("A")}));
    // The add of B now fails at the write. As publishing comes after storing, the state must still
    // show A alone.
    breakWrites();
    EXPECT_THROW(runTask(n->dispatch(AddFavoriteAction{favorite("B")})), SettingsStoreError);
    EXPECT_EQ(aliases(n->state()), QStringList{"A"});
    repairWrites();
    // Shows that the failure did not block the queue and that B does not slip into the file with
    // the next write.
    runTask(n->dispatch(AddFavoriteAction{favorite("C")}));
    EXPECT_EQ(aliases(reloaded()), (QStringList{"A", "C"}));
}

TEST_F(FavoritesTest, FingerprintsAreLowerCasedWhereTheyEnter) {
    auto n = makeNotifier();
    runTask(n->dispatch(AddFavoriteAction{favorite("A", QStringLiteral("ABCDEF"))}));
    EXPECT_EQ(n->state()[0].fingerprint, QStringLiteral("abcdef"));
    // Differs from the stored fingerprint only in letter case, so it must replace the entry
    // instead of adding a second one.
    runTask(n->dispatch(AddFavoriteAction{favorite("A2", QStringLiteral("abcDEF"))}));
    EXPECT_EQ(n->state().size(), 1) << "the same peer in another letter case is the same favourite";
    EXPECT_EQ(n->allowedActionsFor(QStringLiteral("ABCDEF"), {}), 1022);
    runTask(n->dispatch(RemoveFavoriteAction{QStringLiteral("AbCdEf")}));
    EXPECT_TRUE(n->state().isEmpty());
}

TEST_F(FavoritesTest, LoadKeepsEntriesItCannotReadAndUpperCaseFingerprintsAreNormalised) {
    const QString good = favoriteToJson(favorite("A", QStringLiteral("AAAA")));
    // A null device type makes the record unreadable, so it must not appear in the list.
    const QString noType =
        QStringLiteral(R"({"id":"x","fingerprint":"f","ip":"1","port":1,"alias":"y","deviceType":null})");
    // A type name that is not known is accepted as unknown, and the optional fields left out here
    // get their defaults.
    const QString minimal = QStringLiteral(
        R"({"id":"x","fingerprint":"f2","ip":"1","port":1,"alias":"y","deviceType":"toaster"})");
    // Entries are stored as JSON text inside JSON strings, so each record is dumped again to
    // escape its quotes. The four values go into a single arg() call, which fills the places in
    // one pass and never reads inserted text as a placeholder.
    writeRawFile(QStringLiteral(R"({"devices":[%1,%2,%3,%4]})")
                     .arg(QString::fromUtf8(json::dump(Json(good.toStdString()))),
                          QString::fromUtf8(json::dump(Json(noType.toStdString()))),
                          QString::fromUtf8(json::dump(Json("not json"))),
                          QString::fromUtf8(json::dump(Json(minimal.toStdString()))))
                     .toUtf8());
    // Must exist before the notifier is made, because the warning is logged while the list is
    // loaded.
    LogCapture logs;
    auto n = makeNotifier();
    ASSERT_EQ(n->state().size(), 2);
    EXPECT_EQ(n->state()[0].fingerprint, QStringLiteral("aaaa"));
    const FavoriteDevice& m = n->state()[1];
    EXPECT_EQ(m.deviceType, DeviceType::unknown);
    EXPECT_EQ(m.allowedPowerActions, 1022);
    EXPECT_EQ(m.remoteAllowedPowerActions, 1022);
    EXPECT_FALSE(m.hideDevice);
    EXPECT_FALSE(m.pairId);
    EXPECT_TRUE(logs.contains(QStringLiteral("Persistence"), QtWarningMsg, QStringLiteral("paired device")));

    runTask(n->dispatch(AddFavoriteAction{favorite("B")}));
    // Three readable records, A, the one of unknown type and the new B, are followed by the two
    // unreadable texts in their old order. Saving therefore has to carry along entries that the
    // state does not show.
    const QStringList stored = *store->getStringList(QStringLiteral("devices"));
    ASSERT_EQ(stored.size(), 5);
    EXPECT_EQ(stored[3], noType) << "a pairing that could not be read is never dropped";
    EXPECT_EQ(stored[4], QStringLiteral("not json"));
}
