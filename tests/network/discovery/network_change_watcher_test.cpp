/*
 * Checks that a watcher reports each connectivity event but merges a burst into one change, sent
 * once the network has been quiet for the time given to its constructor. The first test feeds in
 * events by hand to pin down the timing; the second alters a real interface inside a network
 * namespace. Both count signals while running the event loop, without which no timer would fire.
 */
#include "network/discovery/network_adapter.h"
#include "network/discovery/network_change_watcher.h"

#include "async_test.h"
#include "netns.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace tavrimex;
using test::runLoopFor;
using test::runLoopUntil;

namespace {

// Counts the emissions of one signal.
struct Counter {
    int n = 0;
    int count() const { return n; }
};

template <typename Signal>
std::unique_ptr<Counter> countSignal(NetworkChangeWatcher* watcher, Signal signal) {
    // On the heap, the counter keeps its address when the pointer is returned, which matters
    // because the lambda holds that raw address. The caller must keep the counter for as long as
    // the watcher may emit.
    auto counter = std::make_unique<Counter>();
    QObject::connect(watcher, signal, [c = counter.get()] { ++c->n; });
    return counter;
}

} // namespace

TEST(NetworkChangeWatcherTest, BurstOfEventsGivesOneChangeAfterTheQuietTime) {
    NetworkChangeWatcher watcher(150ms);
    auto changedCounter = countSignal(&watcher, &NetworkChangeWatcher::changed);
    auto eventCounter = countSignal(&watcher, &NetworkChangeWatcher::connectivityEvent);
    Counter& changed = *changedCounter;
    Counter& events = *eventCounter;
    for (int i = 0; i < 3; ++i) {
        // Events at about 0, 50 and 100 ms put the end of the quiet time near 250 ms. A wait that
        // was not restarted would already end near 150 ms.
        watcher.notifyChanged();
        runLoopFor(50ms);
    }
    EXPECT_EQ(events.count(), 3);
    EXPECT_EQ(changed.count(), 0); // each event restarted the wait
    ASSERT_TRUE(runLoopUntil([&] { return changed.count() == 1; }, 2s));
    // Longer than the quiet time, so a second, unwanted change would show up here.
    runLoopFor(250ms);
    EXPECT_EQ(changed.count(), 1);
}

TEST(NetworkChangeWatcherTest, AddressAddedOrRemovedInANamespaceIsReported) {
    TAVRIMEX_SKIP_WITHOUT_NETNS();
    QString error;
    auto link = test::NetnsPair::create(&error);
    ASSERT_TRUE(link) << error.toStdString();

    NetworkChangeWatcher watcher(100ms);
    QList<NetworkAdapter> adaptersInA;
    {
        // The watcher has to start while the thread is inside the namespace. The thread leaves at
        // the end of this block, and later changes in there must still be reported.
        test::ScopedNetns in(link->nameA());
        ASSERT_TRUE(in.ok());
        ASSERT_TRUE(watcher.start());
    }
    auto changedCounter = countSignal(&watcher, &NetworkChangeWatcher::changed);
    Counter& changed = *changedCounter;
    // Outlasts the 100 ms quiet time, proving that starting alone does not count as a change.
    runLoopFor(150ms);
    EXPECT_EQ(changed.count(), 0);

    const QString extra = link->subnetPrefix() + QStringLiteral(".50");
    const QString ip = QStringLiteral("ip");
    ASSERT_TRUE(test::runCommand(ip, {QStringLiteral("-n"), link->nameA(), QStringLiteral("addr"),
                                      QStringLiteral("add"), extra + QStringLiteral("/24"),
                                      QStringLiteral("dev"), link->interfaceA()}));
    ASSERT_TRUE(runLoopUntil([&] { return changed.count() == 1; }, 3s));
    {
        // Enters the namespace again, since the adapters listed are those the calling thread can
        // see.
        test::ScopedNetns in(link->nameA());
        adaptersInA = platformNetworkAdapters();
    }
    QStringList addresses;
    for (const auto& adapter : adaptersInA) {
        addresses.append(adapter.address);
    }
    EXPECT_TRUE(addresses.contains(extra)) << addresses.join(u' ').toStdString();

    ASSERT_TRUE(test::runCommand(ip, {QStringLiteral("-n"), link->nameA(), QStringLiteral("addr"),
                                      QStringLiteral("del"), extra + QStringLiteral("/24"),
                                      QStringLiteral("dev"), link->interfaceA()}));
    // The count runs on through the test: 1 after adding, 2 after removing, 3 after the link goes
    // down and up.
    ASSERT_TRUE(runLoopUntil([&] { return changed.count() == 2; }, 3s));

    // A link going down and up again is one change once it is quiet.
    ASSERT_TRUE(test::runCommand(ip, {QStringLiteral("-n"), link->nameA(), QStringLiteral("link"),
                                      QStringLiteral("set"), link->interfaceA(), QStringLiteral("down")}));
    // Has to follow the previous command within the quiet time, or down and up would count as two
    // changes.
    ASSERT_TRUE(test::runCommand(ip, {QStringLiteral("-n"), link->nameA(), QStringLiteral("link"),
                                      QStringLiteral("set"), link->interfaceA(), QStringLiteral("up")}));
    ASSERT_TRUE(runLoopUntil([&] { return changed.count() == 3; }, 3s));
    runLoopFor(200ms);
    EXPECT_EQ(changed.count(), 3);

    watcher.stop();
    EXPECT_FALSE(watcher.isWatching());
}
