/*
 * Brings up two installations of the app in joined network namespaces and drives them through
 * their control lines until they see each other and pair. The base SetUp makes the link, startBoth
 * starts a process at each end and reads the fingerprints, and pairAWithB relies on both having
 * succeeded. The lookups send a command and search the JSON that comes back. An ASSERT macro
 * returns only from the function it stands in, so a caller that must not go on after a failed
 * helper has to check HasFatalFailure itself.
 */
#include "e2e_fixture.h"

#include "async_test.h"

namespace tavrimex::e2e {

namespace {

// Writes all three keys, so a path that is not wanted is stored as false and not left to the app's
// own choice.
Json paths(bool mdns, bool multicast, bool scan) {
    return Json{{"mdns_scan", mdns}, {"multicast_scan", multicast}, {"full_net_scan", scan}};
}

} // namespace

Json onlyMdns() {
    return paths(true, false, false);
}
Json onlyMulticast() {
    return paths(false, true, false);
}
Json onlyScan() {
    return paths(false, false, true);
}
Json multicastAndMdns() {
    return paths(true, true, false);
}

void TwoInstallationsTest::SetUp() {
    TAVRIMEX_SKIP_WITHOUT_NETNS();
    QString error;
    link = test::NetnsPair::create(&error);
    ASSERT_TRUE(link) << error.toStdString();
}

// Google Test calls this after a skipped or failed SetUp too, when some of the pointers are still
// null; resetting those does nothing.
void TwoInstallationsTest::TearDown() {
    // The processes end before their namespaces go away.
    a.reset();
    b.reset();
    link.reset();
}

void TwoInstallationsTest::startBoth(const Json& settingsA, const Json& settingsB) {
    a = std::make_unique<Installation>(link->nameA(), QStringLiteral("Alpha"), settingsA);
    ASSERT_TRUE(a->start()) << a->describe();
    b = std::make_unique<Installation>(link->nameB(), QStringLiteral("Bravo"), settingsB);
    ASSERT_TRUE(b->start()) << b->describe();
    readFingerprints();
}

void TwoInstallationsTest::readFingerprints() {
    // Each pair holds the process to ask and the member to fill. A reply without the key gives an
    // empty string, which the length check below stops; otherwise favoriteOf would match it to an
    // entry that has no fingerprint.
    for (auto [who, into] : {std::pair{a.get(), &fingerprintA}, std::pair{b.get(), &fingerprintB}}) {
        const ControlReply self = who->command(QStringLiteral("this"), scaled(15s));
        ASSERT_TRUE(self) << self.error.toStdString() << who->describe();
        *into = QString::fromStdString(self.payload.value("fingerprint", std::string()));
        ASSERT_EQ(into->size(), 40) << who->describe();
    }
}

namespace {

// A missing or failed reply gives false, so waitListed just asks again.
bool listed(Installation& who, const QString& ip) {
    const ControlReply devices = who.command(QStringLiteral("devices"), scaled(5s));
    if (!devices) {
        return false;
    }
    for (const Json& device : devices.payload) {
        if (QString::fromStdString(device.value("ip", std::string())) == ip) {
            return true;
        }
    }
    return false;
}

} // namespace

bool TwoInstallationsTest::waitListed(Installation& who, const QString& ip, std::chrono::milliseconds limit) {
    QElapsedTimer clock;
    clock.start();
    // The limit is checked only between queries: with 20 s, a query begun at 19.9 s may still use
    // its own scaled 5 s.
    while (clock.elapsed() < limit.count()) {
        if (listed(who, ip)) {
            return true;
        }
        test::runLoopFor(100ms);
    }
    return false;
}

bool TwoInstallationsTest::waitNotListed(Installation& who, const QString& ip,
                                         std::chrono::milliseconds limit) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < limit.count()) {
        if (!listed(who, ip)) {
            return true;
        }
        test::runLoopFor(100ms);
    }
    return false;
}

void TwoInstallationsTest::pairAWithB() {
    ASSERT_TRUE(waitListed(*a, link->addressB(), 20s)) << E2E_OUTPUT;
    // Both positions are taken before anything is sent, so older lines cannot match and a quick
    // answer is not missed.
    int fromB = b->lineCount();
    const int fromA = a->lineCount();
    // Uses send, not command: the answer comes only after B has decided, and B is told to approve
    // further down.
    a->send(QStringLiteral("pair ") + link->addressB());
    const std::optional<Json> request = b->waitEvent(QStringLiteral("pairing-request"), fromB, 15s);
    ASSERT_TRUE(request) << E2E_OUTPUT;
    EXPECT_EQ(request->value("fingerprint", std::string()), fingerprintA.toStdString());
    ASSERT_TRUE(b->command(QStringLiteral("pair-answer yes"))) << E2E_OUTPUT;
    const ControlReply paired = a->waitReply(QStringLiteral("pair"), fromA, 15s);
    ASSERT_TRUE(paired) << paired.error.toStdString() << E2E_OUTPUT;
    // An "ok" answer says only that the command was handled; a declined pairing is also "ok", with
    // the result "failed".
    ASSERT_EQ(paired.payload.value("result", std::string()), "paired") << E2E_OUTPUT;
    const Json atA = favoriteOf(*a, fingerprintB);
    const Json atB = favoriteOf(*b, fingerprintA);
    ASSERT_FALSE(atA.is_null()) << E2E_OUTPUT;
    ASSERT_FALSE(atB.is_null()) << E2E_OUTPUT;
    // Each side holds the identifier the other expects.
    ASSERT_TRUE(atA.contains("pairId") && atA["pairId"].is_string()) << atA.dump();
    EXPECT_EQ(atA["pairId"], atB["id"]);
}

Json TwoInstallationsTest::favoriteOf(Installation& who, const QString& fingerprint) {
    const ControlReply favorites = who.command(QStringLiteral("favorites"));
    if (!favorites) {
        return Json();
    }
    for (const Json& favorite : favorites.payload) {
        if (QString::fromStdString(favorite.value("fingerprint", std::string())) == fingerprint) {
            return favorite;
        }
    }
    return Json();
}

void PairedInstallationsTest::SetUp() {
    TwoInstallationsTest::SetUp();
    // After a skip or a failed assertion the base SetUp returns normally, and link may be null,
    // which startBoth would dereference.
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    startBoth(multicastAndMdns(), multicastAndMdns());
    if (!HasFatalFailure()) {
        pairAWithB();
    }
}

Json TwoInstallationsTest::newestHistory(Installation& who) {
    const ControlReply history = who.command(QStringLiteral("history"));
    if (!history || history.payload.empty()) {
        return Json();
    }
    // Relies on the app listing its newest entry first. The check for an empty list above matters
    // because front() on an empty array is undefined.
    return history.payload.front();
}

} // namespace tavrimex::e2e
