// Each discovery path alone finds the other installation: only that path is switched on in
// both settings files.
#include "e2e_fixture.h"

using namespace tavrimex::e2e;

namespace {

class DiscoveryE2eTest : public TwoInstallationsTest {};

TEST_F(DiscoveryE2eTest, EachPathAloneListsTheOtherInstallation) {
    struct Case {
        const char* path;
        Json settings;
        QStringList silent; // what neither side may have done: the other paths' traces
    };
    const QString multicastTrace = QStringLiteral("[UDP] Announcement to");
    const QString mdnsTrace = QStringLiteral("[mDNS] Advertising");
    const Case cases[] = {{"mDNS", onlyMdns(), {multicastTrace}},
                          {"multicast", onlyMulticast(), {mdnsTrace}},
                          {"scan", onlyScan(), {multicastTrace, mdnsTrace}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (!link) { // a fresh link per path: nothing of the previous one may help
            QString error;
            link = tavrimex::test::NetnsPair::create(&error);
            ASSERT_TRUE(link) << error.toStdString();
        }
        startBoth(c.settings, c.settings);
        if (c.settings.value("full_net_scan", false)) {
            // The start-up's own scan is the light one, which sweeps nothing: each user starts a
            // scan. (A sweep's probe does not introduce the prober, so each side sweeps.)
            for (Installation* who : {a.get(), b.get()}) {
                const ControlReply scan = who->command(QStringLiteral("smart-scan"), 30s);
                ASSERT_TRUE(scan) << scan.error.toStdString() << E2E_OUTPUT;
            }
        }
        EXPECT_TRUE(waitListed(*a, link->addressB(), 25s)) << c.path << " A never listed B\n" << E2E_OUTPUT;
        EXPECT_TRUE(waitListed(*b, link->addressA(), 25s)) << c.path << " B never listed A\n" << E2E_OUTPUT;
        const ControlReply devices = a->command(QStringLiteral("devices"));
        ASSERT_TRUE(devices);
        for (const Json& device : devices.payload) {
            if (device.value("ip", std::string()) == link->addressB().toStdString()) {
                EXPECT_EQ(device.value("fingerprint", std::string()), fingerprintB.toStdString());
                EXPECT_EQ(device.value("alias", std::string()), "Bravo");
            }
        }
        for (const QString& trace : c.silent) {
            for (Installation* who : {a.get(), b.get()}) {
                EXPECT_LT(who->waitLineContaining(trace, 0, 0ms), 0)
                    << who->name().toStdString() << " used another path";
            }
        }
        EXPECT_TRUE(a->quitFromTray()) << E2E_OUTPUT;
        EXPECT_TRUE(b->quitFromTray()) << E2E_OUTPUT;
        a.reset();
        b.reset();
        link.reset();
    }
}

} // namespace
