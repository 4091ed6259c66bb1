/*
 * Publishes and browses DNS-SD services between two network namespaces and checks what one side
 * learns of the other: services found, resolved and lost, names already taken, and changed
 * addresses. Mostly A advertises and B browses. Signals are gathered into local variables while
 * runTask() or runLoopUntil() turns the event loop, and are checked afterwards. Readiness is
 * awaited before a broadcast or discovery is started. The last test puts a separate Python browser
 * in B's place.
 */
#include "network/mdns/avahi_mdns_backend.h"
#include "network/mdns/mdns_txt.h"

#include "async_test.h"
#include "netns.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace tavrimex;
using test::runLoopUntil;
using test::runTask;

namespace {

// The expected host names below carry the first eight digits, as in "tavrimex-a1b2c3d4", so
// fingerprints used side by side have to differ there.
const QString kFingerprintA = QStringLiteral("a1b2c3d4e5f60718293a4b5c6d7e8f9012345678");
const QString kFingerprintB = QStringLiteral("b1b2c3d4e5f60718293a4b5c6d7e8f9012345678");
const QString kType = QString::fromLatin1(kMdnsServiceType);

// Two installations on one link: a responder in each namespace of a veth pair.
class AvahiLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        TAVRIMEX_SKIP_WITHOUT_NETNS();
        QString error;
        m_link = test::NetnsPair::create(&error);
        ASSERT_TRUE(m_link) << error.toStdString();
        m_a = makeBackend(m_link->nameA(), mdnsHostName(kFingerprintA));
        m_b = makeBackend(m_link->nameB(), mdnsHostName(kFingerprintB));
        // makeBackend() reports its failure without ending the test, so the null pointers are
        // caught here, before a test body could use them.
        ASSERT_TRUE(m_a && m_b);
    }

    // googletest calls this even when SetUp() skipped or failed; resetting an empty pointer then
    // does nothing.
    void TearDown() override {
        // Responders go before their namespaces.
        m_a.reset();
        m_b.reset();
        m_link.reset();
    }

    // The backend is constructed while `in` keeps the thread in the namespace. `in` is destroyed
    // only after the returned object has been made, so the caller goes on outside it.
    static std::unique_ptr<AvahiMdnsBackend> makeBackend(const QString& ns, const QString& hostName) {
        test::ScopedNetns in(ns);
        if (!in.ok()) {
            // The ASSERT macros return without a value and so cannot be used in a function that
            // returns one.
            ADD_FAILURE() << "cannot enter " << ns.toStdString();
            return nullptr;
        }
        return std::make_unique<AvahiMdnsBackend>(hostName);
    }

    // Publishes a service and returns once it is established, so a caller can rely on the name
    // being held on the link. `conflicts`, if given, collects each name reported as taken on the
    // way there. The caller has to keep the returned broadcast for as long as the service is to be
    // seen.
    std::unique_ptr<MdnsBroadcast> advertise(AvahiMdnsBackend& backend, const QString& name,
                                             const QString& fingerprint, const QStringList& localIps,
                                             QStringList* conflicts = nullptr) {
        auto broadcast =
            backend.createBroadcast({name, kType, 41285, buildServiceTxt(fingerprint, localIps)});
        bool established = false;
        // Connected before start(), so that an early signal is not missed.
        QObject::connect(broadcast.get(), &MdnsBroadcast::established,
                         [&established] { established = true; });
        if (conflicts) {
            QObject::connect(broadcast.get(), &MdnsBroadcast::nameAlreadyExists,
                             [conflicts](const QString& taken) { conflicts->append(taken); });
        }
        runTask(broadcast->ready(), 15s);
        broadcast->start();
        // A time-out is recorded but does not end the function, so the caller still gets an object
        // it can use.
        EXPECT_TRUE(runLoopUntil([&] { return established; }, 15s))
            << "not established: " << name.toStdString();
        // The handlers refer to the local `established` and to the caller's list, which may both
        // be gone when a later signal comes. From here on conflicts are no longer recorded either.
        broadcast->disconnect();
        return broadcast;
    }

    std::unique_ptr<test::NetnsPair> m_link;
    std::unique_ptr<AvahiMdnsBackend> m_a;
    std::unique_ptr<AvahiMdnsBackend> m_b;
};

} // namespace

TEST_F(AvahiLinkTest, PeerFindsResolvesAndLosesTheAdvertisedService) {
    auto broadcast = advertise(*m_a, QStringLiteral("Office PC"), kFingerprintA, {m_link->addressA()});
    EXPECT_EQ(m_a->hostName(), QStringLiteral("tavrimex-a1b2c3d4"));

    auto discovery = m_b->createDiscovery(kType);
    std::vector<MdnsService> found;
    std::vector<MdnsService> resolved;
    std::vector<MdnsService> lost;
    QObject::connect(discovery.get(), &MdnsDiscovery::serviceFound,
                     [&](const MdnsService& s) { found.push_back(s); });
    QObject::connect(discovery.get(), &MdnsDiscovery::serviceResolved,
                     [&](const MdnsService& s) { resolved.push_back(s); });
    QObject::connect(discovery.get(), &MdnsDiscovery::serviceLost,
                     [&](const MdnsService& s) { lost.push_back(s); });
    runTask(discovery->ready(), 15s);
    discovery->start();
    ASSERT_TRUE(runLoopUntil([&] { return !found.empty(); }, 10s));
    EXPECT_EQ(found.front().name, QStringLiteral("Office PC"));
    // Finding a service yields its name only; the addresses come with resolve().
    EXPECT_TRUE(found.front().hostAddresses.isEmpty());

    runTask(discovery->resolve(found.front()), 10s);
    // Has to stop the test when it fails, as front() on an empty vector is undefined. It also
    // checks that one resolve() reports one result.
    ASSERT_EQ(resolved.size(), 1u);
    const MdnsService& service = resolved.front();
    EXPECT_EQ(service.name, QStringLiteral("Office PC"));
    EXPECT_EQ(service.port, 41285);
    EXPECT_EQ(service.hostName, QStringLiteral("tavrimex-a1b2c3d4.local"));
    EXPECT_EQ(service.hostAddresses, QStringList{m_link->addressA()});
    EXPECT_EQ(txtValue(service.txt, QStringLiteral("v")), QStringLiteral("P10"));
    EXPECT_EQ(txtValue(service.txt, QStringLiteral("fp")), kFingerprintA);
    EXPECT_EQ(txtValue(service.txt, QStringLiteral("ip4")), m_link->addressA());

    // A goodbye has peers drop the records soon, so the loss shows within the 10 s and not only
    // when their lifetime runs out.
    broadcast->stop(); // goodbye packets
    ASSERT_TRUE(runLoopUntil([&] { return !lost.empty(); }, 10s));
    EXPECT_EQ(lost.front().name, QStringLiteral("Office PC"));
}

TEST_F(AvahiLinkTest, ResolvingAServiceThatIsNotThereReportsResolveFailed) {
    // This discovery is never started: resolve() is tried with a service made up by hand, not with
    // one that was found.
    auto discovery = m_b->createDiscovery(kType);
    QStringList failedNames;
    QObject::connect(discovery.get(), &MdnsDiscovery::resolveFailed,
                     [&](const QString& name, const QString&) { failedNames.append(name); });
    runTask(discovery->ready(), 15s);
    MdnsService ghost;
    ghost.name = QStringLiteral("Nobody");
    ghost.type = kType;
    ghost.domain = QStringLiteral("local");
    runTask(discovery->resolve(ghost), 15s); // Avahi gives up after its own time-out
    // Comparing the whole list also checks that the failure is reported just once.
    EXPECT_EQ(failedNames, QStringList{QStringLiteral("Nobody")});
}

TEST_F(AvahiLinkTest, NameTakenOnTheLinkIsReportedAndRepublishedUnderANewName) {
    // advertise() returns only when this name is established, so the clash that follows falls on
    // the second broadcast.
    auto first = advertise(*m_a, QStringLiteral("Same Name"), kFingerprintA, {m_link->addressA()});
    QStringList conflicts;
    auto second =
        advertise(*m_b, QStringLiteral("Same Name"), kFingerprintB, {m_link->addressB()}, &conflicts);
    EXPECT_EQ(conflicts, QStringList{QStringLiteral("Same Name")});
    // The second broadcast becomes established under the changed name, so the new name can be read
    // as soon as advertise() returns.
    EXPECT_EQ(second->serviceName(), QStringLiteral("Same Name #2"));
    EXPECT_EQ(first->serviceName(), QStringLiteral("Same Name"));
}

TEST_F(AvahiLinkTest, TwoInstallationsInOneNamespaceKeepTheirOwnHostNames) {
    const QString fingerprintC = QStringLiteral("c1b2c3d4e5f60718293a4b5c6d7e8f9012345678");
    // A third responder, in the same namespace as A and so with the same address. Its fingerprint
    // differs from A's in the first digit, which gives it another host name.
    auto other = makeBackend(m_link->nameA(), mdnsHostName(fingerprintC));
    ASSERT_TRUE(other);
    QStringList conflicts;
    // Both broadcasts add to the same list, so a conflict on either side shows in the one check at
    // the end.
    auto one = advertise(*m_a, QStringLiteral("Desk"), kFingerprintA, {m_link->addressA()}, &conflicts);
    auto two = advertise(*other, QStringLiteral("Desk 2"), fingerprintC, {m_link->addressA()}, &conflicts);

    auto discovery = m_b->createDiscovery(kType);
    QSet<QString> resolvedHosts;
    // The result is not awaited here; it comes through serviceResolved.
    QObject::connect(discovery.get(), &MdnsDiscovery::serviceFound,
                     [&](const MdnsService& s) { discovery->resolve(s); });
    QObject::connect(discovery.get(), &MdnsDiscovery::serviceResolved, [&](const MdnsService& s) {
        // Only answers with exactly the shared address count. The set takes a host once even if
        // its service is resolved again, so a size of 2 means two different hosts.
        if (s.hostAddresses == QStringList{m_link->addressA()}) {
            resolvedHosts.insert(s.hostName);
        }
    });
    runTask(discovery->ready(), 15s);
    discovery->start();
    EXPECT_TRUE(runLoopUntil([&] { return resolvedHosts.size() == 2; }, 10s));
    // Both still hold their own names: sharing one address raised no conflict.
    EXPECT_EQ(m_a->hostName(), QStringLiteral("tavrimex-a1b2c3d4"));
    // "Desk" and "Desk 2" are different service names from the start, so the test is about host
    // names and the shared address only.
    EXPECT_EQ(other->hostName(), QStringLiteral("tavrimex-c1b2c3d4"));
    EXPECT_EQ(resolvedHosts, (QSet<QString>{QStringLiteral("tavrimex-a1b2c3d4.local"),
                                            QStringLiteral("tavrimex-c1b2c3d4.local")}));
    EXPECT_TRUE(conflicts.isEmpty());
}

TEST_F(AvahiLinkTest, HostNameTakenOnTheLinkMovesToTheNextName) {
    runTask(m_b->waitRunning(), 15s);
    // B has to own its name before the rival appears. If both were still probing, the tie-break of
    // mDNS could make either of them give way.
    test::runLoopFor(1500ms); // B's address records are probed and announced
    auto late = makeBackend(m_link->nameA(), mdnsHostName(kFingerprintB));
    ASSERT_TRUE(late);
    // Polled, because the new responder learns of the clash only from answers on the link and
    // changes its name then.
    EXPECT_TRUE(runLoopUntil([&] { return late->hostName() == QStringLiteral("tavrimex-b1b2c3d4-2"); }, 10s))
        << late->hostName().toStdString();
    // The earlier holder is not disturbed: only the latecomer takes the suffix.
    EXPECT_EQ(m_b->hostName(), QStringLiteral("tavrimex-b1b2c3d4"));
}

TEST_F(AvahiLinkTest, AddressesArePublishedAgainAfterANetworkChange) {
    runTask(m_a->waitRunning(), 15s);
    // Turns the entries into address text and keeps their order, which the comparisons below
    // depend on.
    auto addresses = [](const QList<LinkAddress>& links) {
        QStringList result;
        for (const auto& link : links) {
            result.append(QHostAddress(link.address).toString());
        }
        return result;
    };
    // The starting point: one address, so the second one below can only come from the change.
    EXPECT_EQ(addresses(m_a->publishedAddresses()), QStringList{m_link->addressA()});
    const QString extra = m_link->subnetPrefix() + QStringLiteral(".60");
    // "ip -n" acts inside A's namespace without this thread having to enter it.
    ASSERT_TRUE(
        test::runCommand(QStringLiteral("ip"), {QStringLiteral("-n"), m_link->nameA(), QStringLiteral("addr"),
                                                QStringLiteral("add"), extra + QStringLiteral("/24"),
                                                QStringLiteral("dev"), m_link->interfaceA()}));
    m_a->refreshAddresses(); // lists them in A's namespace, whichever namespace the caller is in
    // Read with no turn of the event loop in between, so refreshAddresses() has to have updated
    // the list by the time it returns. The new address comes after the old one.
    EXPECT_EQ(addresses(m_a->publishedAddresses()), (QStringList{m_link->addressA(), extra}));
}

// An independent DNS-SD browser on the link (python-zeroconf, its own mDNS stack) sees the
// service with its TXT entries, so peers other than ours can find it too.
TEST_F(AvahiLinkTest, StandardDnsSdBrowserSeesTheServiceAndItsTxt) {
    // Receives the command's output, which the skip message shows.
    QString probe;
    if (!test::runCommand(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral("-c"), QStringLiteral("import zeroconf")}, &probe)) {
        GTEST_SKIP() << "python3-zeroconf is not installed: " << probe.toStdString();
    }
    // The name has letters outside ASCII, so the test also covers their encoding on the link.
    auto broadcast = advertise(*m_a, QStringLiteral("Büro Ω"), kFingerprintA, {m_link->addressA()});
    QProcess browser;
    // "ip netns exec" starts the browser in B's namespace, so it reaches the service only over the
    // link.
    browser.start(QStringLiteral("ip"),
                  {QStringLiteral("netns"), QStringLiteral("exec"), m_link->nameB(),
                   QStringLiteral("/usr/bin/python3"), QStringLiteral(TAVRIMEX_DNSSD_BROWSE_SCRIPT),
                   kType + QStringLiteral(".local."), QStringLiteral("8")});
    // The responder in A must keep answering while the browser runs, so the loop runs too.
    ASSERT_TRUE(runLoopUntil([&] { return browser.state() == QProcess::NotRunning; }, 20s));
    const QByteArray out = browser.readAllStandardOutput();
    // On failure the script's error output is shown, since standard output may then be empty.
    ASSERT_EQ(browser.exitCode(), 0) << browser.readAllStandardError().toStdString();
    const QJsonObject result = QJsonDocument::fromJson(out).object();
    // Output that is not a JSON object parses to an empty one, so it is stopped here with its text
    // instead of failing every check below.
    ASSERT_FALSE(result.isEmpty()) << out.toStdString();
    // The browser gives full DNS names with the closing dot: instance, type, domain. The same
    // holds for "server" below, whereas the backend reports host names without that dot.
    EXPECT_EQ(result.value(QStringLiteral("name")).toString(),
              QStringLiteral("Büro Ω.") + kType + QStringLiteral(".local."));
    EXPECT_EQ(result.value(QStringLiteral("port")).toInt(), 41285);
    EXPECT_EQ(result.value(QStringLiteral("server")).toString(), QStringLiteral("tavrimex-a1b2c3d4.local."));
    // Asks only that the address is among those listed, as the browser may list others too.
    EXPECT_TRUE(result.value(QStringLiteral("addresses")).toArray().contains(m_link->addressA()));
    const QJsonObject txt = result.value(QStringLiteral("txt")).toObject();
    EXPECT_EQ(txt.value(QStringLiteral("v")).toString(), QStringLiteral("P10"));
    EXPECT_EQ(txt.value(QStringLiteral("fp")).toString(), kFingerprintA);
    EXPECT_EQ(txt.value(QStringLiteral("ip4")).toString(), m_link->addressA());
    // Fault: the strings went out as ip4, fp, v; browsers that read them in order saw the reverse.
    QStringList wire;
    // The "txt" object is looked up by key and cannot show the order sent; this array keeps it.
    for (const auto& entry : result.value(QStringLiteral("txtWire")).toArray()) {
        wire.append(entry.toString());
    }
    EXPECT_EQ(wire, (QStringList{QStringLiteral("v=P10"), QStringLiteral("fp=") + kFingerprintA,
                                 QStringLiteral("ip4=") + m_link->addressA()}));
}
