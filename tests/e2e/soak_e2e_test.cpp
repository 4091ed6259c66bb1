// A long session of use, as a person has it with two computers, ending with Quit from the tray:
// pairing, lock, keep-awake, display, a wake by magic packet, a repeat from the history, a rename (which
// restarts the server), delete and re-pair, closing to the tray and coming back, a second start, and a switch
// of the language to German or back (the tray menu rebuilt in it); every other session starts in German. B
// ends in turn from its tray menu, by SIGTERM and by closing its window once the tray is gone. Both
// installations run on a virtual X display with a real notification area and are driven by their test
// controls and screens. Every quit must end the process by itself with code 0, soon, and without a report of
// a memory checker.
//
// Length: TAVRIMEX_SOAK_LOOPS sessions (each with fresh installations) of TAVRIMEX_SOAK_ROUNDS
// rounds of use, 1 and 1 by default; with TAVRIMEX_SOAK_MINUTES a session's rounds go on until
// that many minutes of it have passed (still at most TAVRIMEX_SOAK_ROUNDS of them).
// scripts/soak-quit.sh runs it long under the sanitizers or valgrind (TAVRIMEX_E2E_WRAPPER).
#include "e2e_fixture.h"

#include "async_test.h"
#include "ui_process_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include <iostream>
#include <memory>

using namespace tavrimex::e2e;

namespace {

int fromEnvironment(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// trayer docked at the top edge: the notification area the tray icon goes to.
class NotificationArea {
public:
    explicit NotificationArea(const QString& display) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"),
                                                   QStringLiteral("--height"), QStringLiteral("24")});
    }
    ~NotificationArea() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(2000)) {
                m_process.kill();
                m_process.waitForFinished(2000);
            }
        }
    }
    NotificationArea(const NotificationArea&) = delete;
    NotificationArea& operator=(const NotificationArea&) = delete;

    bool running() { return m_process.waitForStarted(5000) && m_process.state() == QProcess::Running; }

private:
    QProcess m_process;
};

class QuitSoakTest : public TwoInstallationsTest {
protected:
    void SetUp() override {
        TwoInstallationsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        const QString missing = tavrimex::test::missingTool({{"Xvfb", "xvfb"}, {"trayer", "trayer"}});
        if (!missing.isEmpty()) {
            GTEST_SKIP() << "quit soak skipped: " << missing.toStdString();
        }
        m_display = std::make_unique<tavrimex::test::VirtualDisplay>(QStringLiteral("1280x800x24"));
        ASSERT_TRUE(m_display->start()) << m_display->errors().toStdString();
        m_tray = std::make_unique<NotificationArea>(m_display->name());
        ASSERT_TRUE(m_tray->running());
        // The icon docks only once the panel is up.
        tavrimex::test::runLoopFor(500ms);
    }

    void TearDown() override {
        TwoInstallationsTest::TearDown();
        m_tray.reset();
        m_display.reset();
    }

    // Every other session runs A in German from its start, so its tray menu is German.
    std::unique_ptr<Installation> startOne(const QString& name, bool german) {
        Json settings = multicastAndMdns();
        if (german) {
            settings["locale"] = "de";
        }
        settings["close_to_tray"] = true;
        settings["confirm_power_actions"] = false;
        auto one = std::make_unique<Installation>(
            name == QLatin1String("Alpha") ? link->nameA() : link->nameB(), name, settings);
        one->driveScreens(m_display->name());
        return one;
    }

    void startSession(int session) {
        a = startOne(QStringLiteral("Alpha"), session % 2 == 0);
        ASSERT_TRUE(a->start(scaled(30s))) << a->describe();
        b = startOne(QStringLiteral("Bravo"), false);
        ASSERT_TRUE(b->start(scaled(30s))) << b->describe();
        readFingerprints();
        ASSERT_TRUE(waitFor(*a, QStringLiteral("homePage"), "visible", 30s)) << E2E_OUTPUT;
        ASSERT_TRUE(waitFor(*b, QStringLiteral("homePage"), "visible", 30s)) << E2E_OUTPUT;
    }

    // Waits inside the app until the item is shown or hidden; the app's answer, which comes
    // soon after the limit at the latest.
    static ControlReply waitFor(Installation& who, const QString& name, const char* state,
                                std::chrono::milliseconds limit = 10s) {
        const auto wait = scaled(limit);
        return who.command(
            QStringLiteral("ui-wait %1 %2 %3").arg(name, QLatin1String(state)).arg(wait.count()),
            wait + scaled(5s));
    }

    // A command that must be answered "ok"; its payload ({} when it is not an object).
    static Json ok(Installation& who, const QString& line, std::chrono::milliseconds limit = 20s) {
        const ControlReply reply = who.command(line, scaled(limit));
        EXPECT_TRUE(reply) << line.toStdString() << ": " << reply.error.toStdString() << who.describe(40);
        return reply && reply.payload.is_object() ? reply.payload : Json::object();
    }

    // A step whose outcome depends on the peer answering within the protocol's deadlines (a
    // server waits 3 s for a connection's first request). Slowed down by a memory checker, the
    // peer misses them at times: the miss is noted and the session goes on, since what such a
    // run checks is memory and the exits; at full speed it fails the test.
    static bool inTime(bool passed, const std::string& what) {
        if (!passed && scaled(1s) > 1s) {
            std::cout << "[soak] missed a deadline under the slowdown: " << what << std::endl;
            return true;
        }
        return passed;
    }

    // A command that asks the peer: answered by the control in any case; an error answer (the
    // connection to the peer failed) counts as a missed deadline. Its payload, or {}.
    static Json asked(Installation& who, const QString& line, std::chrono::milliseconds limit = 20s) {
        const ControlReply reply = who.command(line, scaled(limit));
        EXPECT_TRUE(reply.arrived) << line.toStdString() << " had no answer" << who.describe(40);
        EXPECT_TRUE(inTime(reply.ok, line.toStdString() + ": " + reply.error.toStdString()))
            << who.describe(40);
        return reply && reply.payload.is_object() ? reply.payload : Json::object();
    }

    // A status query that the peer answered: asked again while it was not, within the limit
    // (slowed down by a memory checker, the peer may answer after the query's own deadline).
    static Json statusOf(Installation& who, const QString& line) {
        Json answer;
        tavrimex::test::runLoopUntil(
            [&] {
                answer = asked(who, line);
                return answer.value("answered", false);
            },
            scaled(10s));
        return answer;
    }

    // A power command from one side to the other that the peer carried out.
    void sendPower(Installation& from, const QString& action, const QString& target,
                   const QString& extra = {}) {
        // A peer takes one power request per paired device per second.
        tavrimex::test::runLoopFor(1100ms);
        const Json answer = asked(from, QStringLiteral("power %1 %2%3").arg(action, target, extra), 25s);
        EXPECT_TRUE(inTime(answer.value("result", std::string()) == "sent", "power " + action.toStdString()))
            << answer.dump() << E2E_OUTPUT;
    }

    // Waits for the item and clicks it, as a person would.
    static ::testing::AssertionResult click(Installation& who, const QString& name,
                                            std::chrono::milliseconds limit = 10s) {
        const ControlReply shown = waitFor(who, name, "visible", limit);
        if (!shown) {
            // What the window showed instead, for the failure message.
            const QString picture =
                QDir::temp().filePath(QStringLiteral("soak-%1-%2.png").arg(who.name(), name));
            who.command(QStringLiteral("ui-shot ") + picture, scaled(10s));
            return ::testing::AssertionFailure()
                   << who.name().toStdString() << ": " << name.toStdString() << " never showed (window in "
                   << picture.toStdString() << "): " << shown.error.toStdString();
        }
        // Past the popups' enter transitions, so the click lands on the final geometry.
        tavrimex::test::runLoopFor(scaled(350ms));
        const ControlReply clicked = who.command(QStringLiteral("ui-click ") + name, scaled(10s));
        if (!clicked) {
            return ::testing::AssertionFailure()
                   << who.name().toStdString() << ": click on " << name.toStdString()
                   << " failed: " << clicked.error.toStdString();
        }
        return ::testing::AssertionSuccess();
    }

    // Scrolls the item into its view and clicks it at once; again, a moment later, while the
    // page that was just shown still settles (its height, its own scroll position).
    static ::testing::AssertionResult scrollToAndClick(Installation& who, const QString& name) {
        const ControlReply shown = waitFor(who, name, "visible");
        if (!shown) {
            return ::testing::AssertionFailure() << who.name().toStdString() << ": " << name.toStdString()
                                                 << " never showed: " << shown.error.toStdString();
        }
        QString last;
        for (int attempt = 0; attempt < 10; ++attempt) {
            tavrimex::test::runLoopFor(300ms);
            const ControlReply scrolled = who.command(QStringLiteral("ui-scroll ") + name, scaled(10s));
            if (!scrolled || !scrolled.payload.value("inView", false)) {
                last = QStringLiteral("not in view after scrolling");
                continue;
            }
            const ControlReply clicked = who.command(QStringLiteral("ui-click ") + name, scaled(10s));
            if (clicked) {
                return ::testing::AssertionSuccess();
            }
            last = clicked.error;
        }
        return ::testing::AssertionFailure()
               << who.name().toStdString() << ": " << name.toStdString()
               << " could not be scrolled to and clicked: " << last.toStdString();
    }

    // A asks B to pair, and B's user approves on the page that opens by itself.
    void pairByApproving() {
        ASSERT_TRUE(waitListed(*a, link->addressB(), scaled(20s))) << E2E_OUTPUT;
        // Slowed down by a memory checker, a connection may miss the server's deadline for its
        // first request: the pairing then fails at A before B is asked, and A asks again.
        const int attempts = scaled(1s) > 1s ? 6 : 1;
        for (int attempt = 1;; ++attempt) {
            const int fromA = a->lineCount();
            const int fromB = b->lineCount();
            a->send(QStringLiteral("pair ") + link->addressB());
            const auto seen = [](const Installation& who, int from, const QString& text) {
                for (int i = from; i < who.lineCount(); ++i) {
                    if (who.lines()[i].startsWith(text)) {
                        return true;
                    }
                }
                return false;
            };
            bool asked = false;
            bool answered = false;
            tavrimex::test::runLoopUntil(
                [&] {
                    asked = seen(*b, fromB, QStringLiteral("TEST-CONTROL pairing-request event"));
                    answered = seen(*a, fromA, QStringLiteral("TEST-CONTROL pair "));
                    return asked || answered;
                },
                scaled(20s));
            if (!asked && answered && attempt < attempts) {
                std::cout << "[soak] pairing attempt " << attempt << " ended before B was asked: "
                          << a->waitReply(QStringLiteral("pair"), fromA, 0ms).payload.dump() << std::endl;
                tavrimex::test::runLoopFor(1s);
                continue;
            }
            ASSERT_TRUE(click(*b, QStringLiteral("pairingApprove"), 20s)) << E2E_OUTPUT;
            const ControlReply paired = a->waitReply(QStringLiteral("pair"), fromA, scaled(20s));
            ASSERT_TRUE(paired) << paired.error.toStdString() << E2E_OUTPUT;
            ASSERT_EQ(paired.payload.value("result", std::string()), "paired") << E2E_OUTPUT;
            ASSERT_TRUE(waitFor(*b, QStringLiteral("pairingRequestPage"), "hidden")) << E2E_OUTPUT;
            return;
        }
    }

    // The id of the newest history entry; empty when there is none. (A long session fills the
    // history to its depth, so its size stops growing.)
    std::string newestHistoryId(Installation& who) {
        const ControlReply history = who.command(QStringLiteral("history"), scaled(10s));
        return history && history.payload.is_array() && !history.payload.empty()
                   ? history.payload.front().value("id", std::string())
                   : std::string();
    }

    // One round of use; `round` varies the name B is given.
    void useForARound(int round) {
        // Lock, keep-awake both ways, the display, from A to B and back.
        sendPower(*a, QStringLiteral("lock"), fingerprintB);
        sendPower(*a, QStringLiteral("keep-awake"), fingerprintB, QStringLiteral(" 600"));
        sendPower(*b, QStringLiteral("keep-awake"), fingerprintA, QStringLiteral(" 600"));
        EXPECT_TRUE(
            inTime(statusOf(*a, QStringLiteral("keep-awake-status ") + fingerprintB).value("active", false),
                   "keep-awake-status"))
            << E2E_OUTPUT;
        tavrimex::test::runLoopFor(1100ms);
        EXPECT_TRUE(inTime(
            asked(*a, QStringLiteral("keep-awake-stop ") + fingerprintB).value("result", std::string()) ==
                "stopped",
            "keep-awake-stop"))
            << E2E_OUTPUT;
        sendPower(*a, QStringLiteral("display-off"), fingerprintB);
        EXPECT_TRUE(
            inTime(statusOf(*a, QStringLiteral("display-status ") + fingerprintB).value("answered", false),
                   "display-status"))
            << E2E_OUTPUT;
        sendPower(*a, QStringLiteral("display-on"), fingerprintB);
        if (HasFailure()) {
            return;
        }

        // An entry of A's history again, from its row's menu.
        tavrimex::test::runLoopFor(1100ms);
        const std::string before = newestHistoryId(*a);
        const int fromA = a->lineCount();
        const int fromB = b->lineCount();
        ASSERT_TRUE(click(*a, QStringLiteral("tab_history"))) << E2E_OUTPUT;
        ASSERT_TRUE(click(*a, QStringLiteral("historyRowMenuButton"))) << E2E_OUTPUT;
        ASSERT_TRUE(click(*a, QStringLiteral("historyRowRepeat"))) << E2E_OUTPUT;
        // The row the menu belongs to is one of the newest; whichever it is, it is carried out:
        // a sent entry reaches B again (which refuses a keep-awake stop when nothing runs
        // there, as it should), a received one runs on A's own host, a wake sends its packets.
        bool carriedOut = false;
        tavrimex::test::runLoopUntil(
            [&] {
                carriedOut =
                    !a->hostCalls(fromA).isEmpty() ||
                    b->waitLineContaining(QStringLiteral("Allowed /POWER:"), fromB, 0ms) >= 0 ||
                    a->waitLineContaining(QStringLiteral("[UDP] Sent Wake-on-LAN to"), fromA, 0ms) >= 0;
                // A request that never reached B (see inTime) ends the wait at once.
                return carriedOut || a->waitLineContaining(QStringLiteral("Failed /POWER:"), fromA, 0ms) >= 0;
            },
            scaled(15s));
        EXPECT_TRUE(inTime(carriedOut, "the repeat from the history"))
            << "the repeat was carried out nowhere\n"
            << E2E_OUTPUT;
        EXPECT_TRUE(
            inTime(tavrimex::test::runLoopUntil([&] { return newestHistoryId(*a) != before; }, scaled(10s)),
                   "the repeat's history entry"))
            << E2E_OUTPUT;

        // A wakes B by magic packet (its default ports, into B's namespace); after the repeat,
        // whose row is one of the newest power actions.
        ok(*a, QStringLiteral("wake ") + fingerprintB);

        // B renamed from its devices tab: its server restarts under the new name.
        const QString alias = QStringLiteral("Bravo%1").arg(round);
        const int beforeRename = b->lineCount();
        ASSERT_TRUE(click(*b, QStringLiteral("tab_devices"))) << E2E_OUTPUT;
        ASSERT_TRUE(click(*b, QStringLiteral("renameThisDevice"))) << E2E_OUTPUT;
        ASSERT_TRUE(waitFor(*b, QStringLiteral("textInputField"), "visible")) << E2E_OUTPUT;
        ASSERT_TRUE(b->command(QStringLiteral("ui-key Ctrl+A"), scaled(10s)));
        ASSERT_TRUE(b->command(QStringLiteral("ui-type textInputField ") + alias, scaled(10s)));
        ASSERT_TRUE(b->command(QStringLiteral("ui-key Return"), scaled(10s)));
        EXPECT_GE(b->waitLineContaining(QStringLiteral("Server started"), beforeRename, scaled(20s)), 0)
            << E2E_OUTPUT;
        EXPECT_TRUE(tavrimex::test::runLoopUntil(
            [&] {
                return ok(*b, QStringLiteral("this")).value("alias", std::string()) == alias.toStdString();
            },
            scaled(10s)))
            << E2E_OUTPUT;

        // Deleted on both sides, then paired again.
        ok(*a, QStringLiteral("forget ") + fingerprintB);
        ok(*b, QStringLiteral("forget ") + fingerprintA);
        pairByApproving();
        if (HasFailure()) {
            return;
        }

        // A closed to the tray and brought back from its menu.
        a->send(QStringLiteral("close-window"));
        tavrimex::test::runLoopFor(scaled(500ms));
        ASSERT_TRUE(a->running()) << "closing the window ended the app\n" << E2E_OUTPUT;
        a->send(QStringLiteral("tray-menu open"));
        ASSERT_TRUE(waitFor(*a, QStringLiteral("homePage"), "visible")) << E2E_OUTPUT;

        // A started again finds itself running and ends.
        QString second;
        // (It asks the running one over loopback within the start-up's own deadline.)
        const int secondEnded = a->runSecondInstance(&second, scaled(30s));
        EXPECT_TRUE(inTime(secondEnded == 0 && second.contains(QStringLiteral("already running")),
                           "the second start finding the first"))
            << second.toStdString();
        EXPECT_TRUE(memoryFaultLines(second.split(u'\n')).isEmpty()) << second.toStdString();

        // A's language switched from its settings, to German or back from it: the tray menu
        // is built again in the new language, and the session's quit uses that menu.
        const bool wasGerman = storedLocale(*a) == "de";
        ASSERT_TRUE(click(*a, QStringLiteral("tab_settings"))) << E2E_OUTPUT;
        // The entry lies below the page's first screen: scrolled to, as a person would.
        ASSERT_TRUE(scrollToAndClick(*a, QStringLiteral("settingLanguage"))) << E2E_OUTPUT;
        ASSERT_TRUE(click(*a, wasGerman ? QStringLiteral("languageChoice_system")
                                        : QStringLiteral("languageChoice_de")))
            << E2E_OUTPUT;
        ASSERT_TRUE(waitFor(*a, QStringLiteral("languageDialog"), "hidden")) << E2E_OUTPUT;
        EXPECT_TRUE(tavrimex::test::runLoopUntil([&] { return (storedLocale(*a) == "de") != wasGerman; },
                                                 scaled(15s)))
            << E2E_OUTPUT;
    }

    // The language the installation has stored; empty when it follows the device.
    static std::string storedLocale(const Installation& who) {
        const Json settings = who.storedSettings();
        const auto locale = settings.is_object() ? settings.find("locale") : settings.end();
        return locale != settings.end() && locale->is_string() ? locale->get<std::string>() : std::string();
    }

    // Both end while B and A keep each other awake: A always quits from its tray menu; B in
    // turn from its tray menu, by SIGTERM, and by closing its window once the tray is gone.
    void quitBoth(int session) {
        sendPower(*a, QStringLiteral("keep-awake"), fingerprintB, QStringLiteral(" 600"));
        sendPower(*b, QStringLiteral("keep-awake"), fingerprintA, QStringLiteral(" 600"));
        for (Installation* who : {a.get(), b.get()}) {
            SCOPED_TRACE(who->name().toStdString());
            const int way = who == a.get() ? 0 : session % 3;
            bool ended = false;
            if (way == 0) {
                ended = who->quitFromTray(scaled(15s));
            } else if (way == 1) {
                ended = who->terminate(scaled(15s));
            } else {
                m_tray.reset();
                tavrimex::test::runLoopFor(scaled(500ms));
                ended = who->closeWindow(scaled(15s));
            }
            const char* wayName[] = {"tray menu quit", "SIGTERM", "window closed without a tray"};
            EXPECT_TRUE(ended) << wayName[way] << ": exit code " << who->exitCode() << "\n"
                               << who->describe(3000);
            // The memory checker's own verdict, for the soak's log.
            for (const QString& line : who->lines()) {
                if (line.contains(QLatin1String("ERROR SUMMARY:"))) {
                    std::cout << "[soak] " << who->name().toStdString() << ": " << line.toStdString()
                              << std::endl;
                }
            }
            const QStringList faults = memoryFaultLines(who->lines());
            EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString() << "\n" << who->describe(400);
            // The keep-awake the exit ended is in the history it flushed.
            EXPECT_TRUE(inTime(who->storedSettings().dump().find("app-exit") != std::string::npos,
                               "the exit's keep-awake stop in the stored history"))
                << who->describe(60);
        }
    }

    std::unique_ptr<tavrimex::test::VirtualDisplay> m_display;
    std::unique_ptr<NotificationArea> m_tray;
};

TEST_F(QuitSoakTest, ALongSessionEndsWithACleanQuitFromTheTray) {
    const int loops = fromEnvironment("TAVRIMEX_SOAK_LOOPS", 1);
    const int rounds = fromEnvironment("TAVRIMEX_SOAK_ROUNDS", 1);
    const int minutes = fromEnvironment("TAVRIMEX_SOAK_MINUTES", 0);
    for (int loop = 0; loop < loops; ++loop) {
        SCOPED_TRACE("session " + std::to_string(loop + 1));
        QElapsedTimer session;
        session.start();
        startSession(loop);
        if (HasFatalFailure()) {
            return;
        }
        pairByApproving();
        int round = 0;
        for (; round < rounds && !HasFailure(); ++round) {
            if (minutes > 0 && round > 0 && session.elapsed() >= qint64(minutes) * 60000) {
                break;
            }
            SCOPED_TRACE("round " + std::to_string(round + 1));
            useForARound(round);
        }
        // A round that went wrong still ends with the quit: that is what is checked most.
        if (a->running() && b->running()) {
            quitBoth(loop);
        }
        a.reset();
        b.reset();
        if (HasFailure()) {
            return;
        }
        if (!m_tray) {
            m_tray = std::make_unique<NotificationArea>(m_display->name());
            ASSERT_TRUE(m_tray->running());
            tavrimex::test::runLoopFor(500ms);
        }
        std::cout << "[soak] session " << loop + 1 << " of " << loops << ": " << round << " rounds in "
                  << session.elapsed() / 1000 << " s, both quit cleanly" << std::endl;
    }
}

} // namespace
