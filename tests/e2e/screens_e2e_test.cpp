// Two installations driven through their screens, by clicks and key presses sent to their
// windows (the test control's ui-* commands): pairing from the nearby list, the pairing page
// that opens by itself with an edit under Advanced, a lock sent from the power panel, and a
// declined request.
#include "e2e_fixture.h"

#include "async_test.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

using namespace tavrimex::e2e;

namespace {

QString screenshotPath(const QString& name) {
    QDir().mkpath(QStringLiteral(TAVRIMEX_SCREENSHOT_DIR));
    return QStringLiteral(TAVRIMEX_SCREENSHOT_DIR "/") + name;
}

class ScreensE2eTest : public TwoInstallationsTest {
protected:
    // Starts A (and B when asked) with their screens in charge.
    void startDriven(bool withB = true) {
        a = std::make_unique<Installation>(link->nameA(), QStringLiteral("Alpha"), multicastAndMdns());
        a->driveScreens();
        ASSERT_TRUE(a->start()) << a->describe();
        if (withB) {
            b = std::make_unique<Installation>(link->nameB(), QStringLiteral("Bravo"), multicastAndMdns());
            b->driveScreens();
            ASSERT_TRUE(b->start()) << b->describe();
            readFingerprints();
        }
    }

    // Waits for the item and clicks it; the failure names what was missing.
    static ::testing::AssertionResult click(Installation& who, const QString& name,
                                            std::chrono::milliseconds limit = 10s) {
        const ControlReply shown =
            who.command(QStringLiteral("ui-wait %1 visible %2").arg(name).arg(limit.count()), limit + 5s);
        if (!shown) {
            return ::testing::AssertionFailure() << who.name().toStdString() << ": " << name.toStdString()
                                                 << " never showed: " << shown.error.toStdString();
        }
        // Past the popups' enter transitions, so the click lands on the final geometry.
        tavrimex::test::runLoopFor(350ms);
        const ControlReply clicked = who.command(QStringLiteral("ui-click ") + name);
        if (!clicked) {
            return ::testing::AssertionFailure()
                   << who.name().toStdString() << ": click on " << name.toStdString()
                   << " failed: " << clicked.error.toStdString();
        }
        return ::testing::AssertionSuccess();
    }

    static std::string text(Installation& who, const QString& name) {
        const ControlReply reply = who.command(QStringLiteral("ui-text ") + name);
        return reply ? reply.payload.value("text", std::string()) : std::string();
    }

    static bool waitText(Installation& who, const QString& name, const std::string& part,
                         std::chrono::milliseconds limit) {
        return tavrimex::test::runLoopUntil([&] { return text(who, name).find(part) != std::string::npos; },
                                            limit);
    }

    // A opens the nearby list from the devices tab and taps B there.
    void requestPairingByClicks() {
        ASSERT_TRUE(click(*a, QStringLiteral("tab_devices"))) << E2E_OUTPUT;
        ASSERT_TRUE(click(*a, QStringLiteral("actionButton"))) << E2E_OUTPUT;
        ASSERT_TRUE(click(*a, QStringLiteral("nearbyDevice_Bravo"), 25s)) << E2E_OUTPUT;
    }
};

TEST_F(ScreensE2eTest, TheTestControlDrivesTheWindow) {
    startDriven(false);
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_TRUE(a->command(QStringLiteral("ui-wait homePage visible"))) << a->describe();
    EXPECT_TRUE(a->command(QStringLiteral("ui-wait noSuchItem hidden"))) << a->describe();
    // Bounded: an item that never comes is reported, not waited for forever.
    const ControlReply never = a->command(QStringLiteral("ui-wait noSuchItem visible 300"), 5s);
    EXPECT_TRUE(never.arrived && !never.ok) << a->describe();
    for (const char* refused : {"ui-click noSuchItem", "ui-text noSuchItem", "ui-type noSuchItem x",
                                "ui-key NoSuchKey", "ui-wait homePage sideways", "ui-shot"}) {
        const ControlReply reply = a->command(QString::fromLatin1(refused));
        EXPECT_TRUE(reply.arrived && !reply.ok) << refused << a->describe();
    }
    const QString picture = screenshotPath(QStringLiteral("control-alpha.png"));
    QFile::remove(picture);
    ASSERT_TRUE(a->command(QStringLiteral("ui-shot ") + picture)) << a->describe();
    EXPECT_FALSE(QImage(picture).isNull());

    // Settings checks Wake-on-LAN each time it opens, and says so until the answer.
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        ASSERT_TRUE(click(*a, QStringLiteral("tab_settings"))) << a->describe();
        EXPECT_TRUE(a->command(QStringLiteral("ui-wait wol-status-title-checking visible 1000"), 5s))
            << a->describe();
        EXPECT_TRUE(a->command(QStringLiteral("ui-wait wol-status-title-checking hidden 15000"), 20s))
            << a->describe();
        ASSERT_TRUE(click(*a, QStringLiteral("tab_power"))) << a->describe();
    }

    // Rename this computer by clicks and keys: the header card, the text input, Return.
    ASSERT_TRUE(click(*a, QStringLiteral("tab_devices"))) << a->describe();
    ASSERT_TRUE(click(*a, QStringLiteral("renameThisDevice"))) << a->describe();
    ASSERT_TRUE(a->command(QStringLiteral("ui-wait textInputField visible"))) << a->describe();
    ASSERT_TRUE(a->command(QStringLiteral("ui-key Ctrl+A")));
    ASSERT_TRUE(a->command(QStringLiteral("ui-type textInputField Gamma")));
    EXPECT_EQ(text(*a, QStringLiteral("textInputField")), "Gamma");
    ASSERT_TRUE(a->command(QStringLiteral("ui-key Return")));
    EXPECT_TRUE(waitText(*a, QStringLiteral("thisDeviceName"), "Gamma", 10s)) << a->describe();
    const ControlReply self = a->command(QStringLiteral("this"));
    EXPECT_EQ(self.payload.value("alias", std::string()), "Gamma") << a->describe();
}

TEST_F(ScreensE2eTest, PairedByClicksThenLockedFromThePowerPanel) {
    startDriven();
    if (HasFatalFailure()) {
        return;
    }
    requestPairingByClicks();
    if (HasFatalFailure()) {
        return;
    }

    // B's page opens by itself, with the requester's name and short fingerprint, though B's
    // devices tab (whose page is made only when first shown) was never opened.
    ASSERT_TRUE(b->command(QStringLiteral("ui-wait pairingApprove visible 15000"), 20s)) << E2E_OUTPUT;
    tavrimex::test::runLoopFor(400ms);
    EXPECT_EQ(text(*b, QStringLiteral("pairingName")), "Alpha");
    EXPECT_EQ(text(*b, QStringLiteral("pairingFingerprint")).substr(0, 4),
              fingerprintA.left(4).toStdString());
    // Each side shows its own short fingerprint too: what A's devices tab says of itself is
    // what B's page says of the requester, and B's page names B's own.
    EXPECT_EQ(text(*a, QStringLiteral("thisDeviceFingerprint")),
              text(*b, QStringLiteral("pairingFingerprint")));
    EXPECT_EQ(text(*b, QStringLiteral("pairingOwnFingerprint")).substr(0, 4),
              fingerprintB.left(4).toLower().toStdString());
    const QString picture = screenshotPath(QStringLiteral("pairing-page-bravo.png"));
    QFile::remove(picture);
    ASSERT_TRUE(b->command(QStringLiteral("ui-shot ") + picture)) << E2E_OUTPUT;
    EXPECT_FALSE(QImage(picture).isNull());

    // Keys meant for something else never approve: nothing has the focus on the page.
    ASSERT_TRUE(b->command(QStringLiteral("ui-key Return")));
    ASSERT_TRUE(b->command(QStringLiteral("ui-key Space")));
    tavrimex::test::runLoopFor(300ms);
    EXPECT_TRUE(favoriteOf(*b, fingerprintA).is_null()) << "a key press approved\n" << E2E_OUTPUT;
    ASSERT_TRUE(b->command(QStringLiteral("ui-wait pairingApprove visible"))) << E2E_OUTPUT;

    // Under Advanced, B takes keep-awake away from A: that edit is what B stores and tells A.
    ASSERT_TRUE(click(*b, QStringLiteral("pairingAdvanced"))) << E2E_OUTPUT;
    ASSERT_TRUE(click(*b, QStringLiteral("permission_keepAwake"))) << E2E_OUTPUT;
    ASSERT_TRUE(click(*b, QStringLiteral("allowedActionsOk"))) << E2E_OUTPUT;
    ASSERT_TRUE(b->command(QStringLiteral("ui-wait allowedActionsDialog hidden"))) << E2E_OUTPUT;

    ASSERT_TRUE(click(*b, QStringLiteral("pairingApprove"))) << E2E_OUTPUT;
    EXPECT_TRUE(b->command(QStringLiteral("ui-wait pairingRequestPage hidden"))) << E2E_OUTPUT;

    // Both stores hold the pairing, and A says so.
    EXPECT_TRUE(waitText(*a, QStringLiteral("toastText"), "Paired with Bravo", 15s)) << E2E_OUTPUT;
    EXPECT_TRUE(waitText(*b, QStringLiteral("toastText"), "Paired with Alpha", 5s)) << E2E_OUTPUT;
    const Json atA = favoriteOf(*a, fingerprintB);
    const Json atB = favoriteOf(*b, fingerprintA);
    ASSERT_FALSE(atA.is_null()) << E2E_OUTPUT;
    ASSERT_FALSE(atB.is_null()) << E2E_OUTPUT;
    EXPECT_EQ(atA["pairId"], atB["id"]);
    EXPECT_EQ(atB.value("allowedPowerActions", 0), 254) << atB.dump();
    EXPECT_EQ(atA.value("remoteAllowedPowerActions", 0), 254) << atA.dump();
    EXPECT_NE(a->storedSettings().dump().find(fingerprintB.toStdString()), std::string::npos);
    EXPECT_NE(b->storedSettings().dump().find(fingerprintA.toStdString()), std::string::npos);

    // A's devices tab lists B now, in the real shell.
    ASSERT_TRUE(a->command(QStringLiteral("ui-wait favoriteRow_Bravo visible"))) << E2E_OUTPUT;
    const QString tab = screenshotPath(QStringLiteral("devices-tab-alpha.png"));
    QFile::remove(tab);
    EXPECT_TRUE(a->command(QStringLiteral("ui-shot ") + tab)) << E2E_OUTPUT;

    // A sends Lock from the power tab's panel; B's host locks exactly once.
    const int fromB = b->lineCount();
    ASSERT_TRUE(click(*a, QStringLiteral("tab_power"))) << E2E_OUTPUT;
    ASSERT_TRUE(click(*a, QStringLiteral("powerTile_Bravo"))) << E2E_OUTPUT;
    ASSERT_TRUE(click(*a, QStringLiteral("powerAction_lock"))) << E2E_OUTPUT;
    ASSERT_GE(b->waitLine([](const QString& line) { return line == QLatin1String("lock"); }, fromB, 15s), 0)
        << "B's host was not called\n"
        << E2E_OUTPUT;
    tavrimex::test::runLoopFor(1500ms);
    EXPECT_EQ(b->hostCalls(fromB).join(u','), QStringLiteral("lock")) << E2E_OUTPUT;

    const Json outgoing = newestHistory(*a);
    EXPECT_EQ(outgoing.value("action", std::string()), "lock") << outgoing.dump();
    EXPECT_EQ(outgoing.value("direction", std::string()), "outgoing") << outgoing.dump();
    EXPECT_EQ(outgoing.value("fingerprint", std::string()), fingerprintB.toStdString()) << outgoing.dump();
    Json incoming = newestHistory(*b);
    for (int i = 0; i < 50 && incoming.value("action", std::string()) != "lock"; ++i) {
        tavrimex::test::runLoopFor(100ms);
        incoming = newestHistory(*b);
    }
    EXPECT_EQ(incoming.value("action", std::string()), "lock") << incoming.dump();
    EXPECT_EQ(incoming.value("direction", std::string()), "incoming") << incoming.dump();
    EXPECT_EQ(incoming.value("fingerprint", std::string()), fingerprintA.toStdString()) << incoming.dump();
}

TEST_F(ScreensE2eTest, DeclinedByClickStoresNothing) {
    startDriven();
    if (HasFatalFailure()) {
        return;
    }
    requestPairingByClicks();
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(b->command(QStringLiteral("ui-wait pairingDecline visible 15000"), 20s)) << E2E_OUTPUT;
    ASSERT_TRUE(click(*b, QStringLiteral("pairingDecline"))) << E2E_OUTPUT;
    EXPECT_TRUE(b->command(QStringLiteral("ui-wait pairingRequestPage hidden"))) << E2E_OUTPUT;
    EXPECT_GE(b->waitLineContaining(QStringLiteral("Declined pairing with Alpha"), 0, 10s), 0) << E2E_OUTPUT;
    EXPECT_TRUE(waitText(*a, QStringLiteral("toastText"), "declined", 10s)) << E2E_OUTPUT;
    EXPECT_TRUE(favoriteOf(*a, fingerprintB).is_null()) << E2E_OUTPUT;
    EXPECT_TRUE(favoriteOf(*b, fingerprintA).is_null()) << E2E_OUTPUT;
}

} // namespace
