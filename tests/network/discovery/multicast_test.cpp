/*
 * Checks multicast discovery from the timing rules down to real sockets. The scheduler and the
 * interface cache run on a hand-moved clock, so their windows are tested to the second without
 * waiting. The socket tests send real datagrams, first over loopback and then between two network
 * namespaces, where listeners must be bound before the sender starts and each socket must be
 * created in the namespace it is to serve.
 */
#include "network/discovery/announcement_scheduler.h"
#include "network/discovery/multicast_announcement.h"
#include "network/discovery/multicast_interfaces.h"
#include "network/discovery/multicast_socket.h"

#include "async_test.h"
#include "netns.h"

#include <QNetworkInterface>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace tavrimex;
using test::runLoopFor;
using test::runLoopUntil;
using test::runTask;

namespace {

const QString kGroup = QStringLiteral("224.0.0.192");

struct FakeClock {
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    SteadyClock clock() {
        // The returned clock keeps a pointer to this object, so the FakeClock must not move and
        // must outlive whatever reads it. The tests declare it first for that reason or to that
        // effect.
        return [this] { return now; };
    }
};

struct Received {
    QByteArray data;
    QHostAddress sender;
};

void collect(MulticastListener& listener, std::vector<Received>& into) {
    // The connection lasts as long as the listener and writes through a reference, so the vector
    // has to be alive whenever the event loop can deliver a datagram.
    QObject::connect(&listener, &MulticastListener::datagramReceived,
                     [&into](const QByteArray& data, const QHostAddress& sender) {
                         into.push_back({data, sender});
                     });
}

// Built by hand, since isUsableInterface refuses loopback.
MulticastInterface loopbackInterface() {
    const auto lo = QNetworkInterface::interfaceFromName(QStringLiteral("lo"));
    return MulticastInterface{QStringLiteral("lo"), lo.index(), QHostAddress(QStringLiteral("127.0.0.1"))};
}

} // namespace

TEST(AnnouncementSchedulerTest, UnforcedAnnouncementsAreTenSecondsApart) {
    FakeClock fake;
    AnnouncementScheduler scheduler(fake.clock());
    // Nothing has been stamped yet, so the first announcement need not wait.
    EXPECT_TRUE(scheduler.mayAnnounce(false, false));
    scheduler.stamp(false);
    fake.now += 9s;
    EXPECT_FALSE(scheduler.mayAnnounce(false, false));
    // Nine seconds are too few for an ordinary announcement, but either flag alone lifts the
    // limit.
    EXPECT_TRUE(scheduler.mayAnnounce(false, true));
    EXPECT_TRUE(scheduler.mayAnnounce(true, false));
    fake.now += 1s;
    EXPECT_TRUE(scheduler.mayAnnounce(false, false)); // exactly 10 s

    // A forced announcement restarts the window; an exit announcement does not.
    scheduler.stamp(false);
    // The exit is stamped one second into the window. Nine seconds later the ordinary stamp is
    // exactly 10 s old, so announcing is allowed; had the exit counted, only 9 s would have
    // passed.
    fake.now += 1s;
    scheduler.stamp(true);
    fake.now += 9s;
    EXPECT_TRUE(scheduler.mayAnnounce(false, false));
    scheduler.stamp(false);
    fake.now += 1s;
    EXPECT_FALSE(scheduler.mayAnnounce(false, false));

    EXPECT_EQ(AnnouncementScheduler::passCount(false, true), 3);
    EXPECT_EQ(AnnouncementScheduler::passCount(false, false), 1);
    EXPECT_EQ(AnnouncementScheduler::passCount(true, true), 1);
}

TEST(MulticastInterfacesTest, UsableInterfacesAndFiveSecondCache) {
    const QList<QHostAddress> lan{QHostAddress(QStringLiteral("192.168.1.20"))};
    EXPECT_TRUE(isUsableInterface(QStringLiteral("eth0"), lan));
    // Both names are refused despite a normal LAN address, and the capitals in LLW0 do not get it
    // through. An interface without an address is refused as well.
    EXPECT_FALSE(isUsableInterface(QStringLiteral("awdl0"), lan));
    EXPECT_FALSE(isUsableInterface(QStringLiteral("LLW0"), lan));
    EXPECT_FALSE(isUsableInterface(QStringLiteral("lo"), {QHostAddress(QStringLiteral("127.0.0.1"))}));
    EXPECT_FALSE(isUsableInterface(QStringLiteral("eth1"), {}));

    FakeClock fake;
    int listed = 0;
    MulticastInterfaceCache cache(fake.clock(), [&listed] {
        ++listed;
        return QList<MulticastInterface>{
            {QStringLiteral("eth0"), 2, QHostAddress(QStringLiteral("10.0.0.5"))}};
    });
    // The list is made at 0 s, reused at 4 s and made anew at exactly 5 s, which gives two calls.
    // Clearing the cache then forces a third although no time has passed.
    cache.interfaces();
    fake.now += 4s;
    cache.interfaces();
    EXPECT_EQ(listed, 1);
    fake.now += 1s;
    EXPECT_EQ(cache.interfaces().size(), 1);
    EXPECT_EQ(listed, 2);
    cache.clear();
    cache.interfaces();
    EXPECT_EQ(listed, 3);
}

TEST(MulticastSocketTest, BurstOnLoopbackWithTestLoopbackOption) {
    const MulticastOptions loop{true, 1, false};
    MulticastListener listener;
    std::vector<Received> received;
    collect(listener, received);
    // Port 0 lets the system pick a free one, so the send below has to ask the listener for it.
    const auto bound = listener.bind(kGroup, 0, {loopbackInterface()}, loop);
    ASSERT_TRUE(listener.isBound());
    ASSERT_EQ(bound.joined, 1);

    const QByteArray payload = buildAnnouncement(QStringLiteral("abc"), 41285);
    const auto started = std::chrono::steady_clock::now();
    const auto report =
        runTask(sendMulticast(payload, kGroup, listener.localPort(), {loopbackInterface()}, 3, loop), 5s);
    // Two gaps of 120 ms (Qt timers may fire up to 5 % early): the passes are spread out.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 200ms);
    EXPECT_EQ(report.reachedInterfaces, QStringList{QStringLiteral("lo")});
    // One interface times three passes.
    EXPECT_EQ(report.datagramsSent, 3);
    EXPECT_EQ(report.bytesSent, 3 * payload.size());
    ASSERT_TRUE(runLoopUntil([&] { return received.size() >= 3; }, 3s));
    EXPECT_EQ(received.front().data, payload);
    EXPECT_EQ(received.front().sender, QHostAddress(QStringLiteral("127.0.0.1")));
}

TEST(MulticastSocketTest, InvalidGroupFailsTheSendAndJoinsNothing) {
    // The same bad group is an error for a sender, which could reach nobody, but for a listener it
    // only means that no group was joined.
    EXPECT_THROW(runTask(sendMulticast("x", QStringLiteral("not-an-ip"), 9, {loopbackInterface()}, 1,
                                       MulticastOptions{false, 1, false}),
                         2s),
                 MulticastError);
    MulticastListener listener;
    const auto bound = listener.bind(QStringLiteral("not-an-ip"), 0, {loopbackInterface()});
    EXPECT_EQ(bound.joined, 0);
    EXPECT_TRUE(listener.isBound()); // it listens all the same
}

// Two hosts on one link: the sender in A, listeners in A and B. With the product's
// options, B hears A and A does not hear itself.
TEST(MulticastSocketTest, AnnouncementCrossesAVethLinkAndDoesNotLoopBack) {
    TAVRIMEX_SKIP_WITHOUT_NETNS();
    QString error;
    auto link = test::NetnsPair::create(&error);
    ASSERT_TRUE(link) << error.toStdString();

    MulticastListener inA;
    MulticastListener inB;
    std::vector<Received> heardByA;
    std::vector<Received> heardByB;
    collect(inA, heardByA);
    collect(inB, heardByB);
    QList<MulticastInterface> interfacesA;
    {
        test::ScopedNetns ns(link->nameB());
        ASSERT_TRUE(ns.ok());
        const auto interfacesB = listPlatformMulticastInterfaces();
        ASSERT_EQ(interfacesB.size(), 1);
        EXPECT_EQ(interfacesB.front().name, link->interfaceB());
        // Both listeners can use port 41999 because each namespace has its own set of ports.
        EXPECT_EQ(inB.bind(kGroup, 41999, interfacesB).joined, 1);
    }
    std::optional<QCoro::Task<MulticastSendReport>> send;
    {
        test::ScopedNetns ns(link->nameA());
        ASSERT_TRUE(ns.ok());
        interfacesA = listPlatformMulticastInterfaces();
        ASSERT_EQ(interfacesA.size(), 1);
        EXPECT_EQ(inA.bind(kGroup, 41999, interfacesA).joined, 1);
        // A QCoro task starts running as soon as it is called, so it begins inside A's scope. The
        // optional carries it out of that scope, to be awaited after the thread has left the
        // namespace.
        send.emplace(sendMulticast(
            buildAnnouncement(QStringLiteral("a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1"), 41285), kGroup,
            41999, interfacesA, 1));
    }
    const auto report = runTask(std::move(*send), 5s);
    EXPECT_EQ(report.reachedInterfaces, QStringList{link->interfaceA()});
    ASSERT_TRUE(runLoopUntil([&] { return !heardByB.empty(); }, 3s));
    EXPECT_EQ(heardByB.front().sender, QHostAddress(link->addressA()));
    const auto parsed = parseAnnouncement(heardByB.front().data, QStringLiteral("fp-b"));
    EXPECT_EQ(parsed.kind, ParsedAnnouncement::Kind::endpoint);
    EXPECT_EQ(parsed.port, 41285);
    // Silence can only be checked by waiting: a looped-back copy gets 200 ms to reach A.
    runLoopFor(200ms);
    EXPECT_TRUE(heardByA.empty());

    // No usable interface: the datagram still goes out once on the default route.
    heardByB.clear();
    std::optional<QCoro::Task<MulticastSendReport>> fallback;
    {
        test::ScopedNetns ns(link->nameA());
        // The empty interface list selects the fallback, which is reported under the name "default
        // route" in place of an interface.
        fallback.emplace(sendMulticast(
            buildAnnouncement(QStringLiteral("a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1"), std::nullopt),
            kGroup, 41999, {}, 1));
    }
    EXPECT_EQ(runTask(std::move(*fallback), 5s).reachedInterfaces,
              QStringList{QStringLiteral("default route")});
    ASSERT_TRUE(runLoopUntil([&] { return !heardByB.empty(); }, 3s));
    EXPECT_EQ(parseAnnouncement(heardByB.front().data, QStringLiteral("fp-b")).kind,
              ParsedAnnouncement::Kind::exit);
}
