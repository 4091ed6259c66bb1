// Every power action from A reaches B's host, with both histories written and, before each
// going-away action, B's exit announcement; then the display and keep-awake status queries.
#include "e2e_fixture.h"
#include "peer_stand_ins.h"

#include "async_test.h"

using namespace tavrimex::e2e;

namespace {

// Adds a listener in A's namespace to the paired installations, so a test can check what B really
// put on the network and not just what B logged.
class PowerE2eTest : public PairedInstallationsTest {
protected:
    // A fatal failure or skip in the base SetUp returns from that function alone, so it is checked
    // here before `link` is used. The listener is bound before a test sends its first action, so
    // an early announcement is not missed.
    void SetUp() override {
        PairedInstallationsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // What reaches A's namespace on the announcement group.
        m_multicast = std::make_unique<UdpListener>(link->nameA(), QList<quint16>{41285},
                                                    QStringLiteral("224.0.0.192"), link->interfaceA());
        ASSERT_TRUE(m_multicast->bound());
    }

    // Counts exact byte matches since the last clear(), so other traffic on the group does not
    // disturb the result.
    int exitsHeard(const QByteArray& exit) const {
        int count = 0;
        for (const auto& datagram : m_multicast->received()) {
            count += datagram.data == exit ? 1 : 0;
        }
        return count;
    }

    std::unique_ptr<UdpListener> m_multicast;

    // B accepts one power request per paired device per second.
    static void pastTheThrottle() { tavrimex::test::runLoopFor(1100ms); }
};

TEST_F(PowerE2eTest, EveryActionReachesBsHostAndBothHistories) {
    struct Case {
        const char* wire;     // the action as the control takes it
        const char* name;     // the action as the history stores it
        const char* hostCall; // what B's recording backend writes
        bool goingAway;
        const char* extra; // keep-awake's seconds
    };
    // One B process goes through the whole table: it must still answer after "sleep" or
    // "shutdown", because the next row is sent to it. The stop row follows the keep-awake row, so
    // there is a request to cancel.
    const Case cases[] = {
        {"lock", "lock", "lock", false, ""},
        {"display-off", "displayOff", "setDisplayPower off", false, ""},
        {"display-on", "displayOn", "setDisplayPower on", false, ""},
        {"keep-awake", "keepAwake", "keepAwake", false, " 120"},
        {"keep-awake-stop", "keepAwakeStop", "cancelKeepAwake", false, ""},
        {"sleep", "sleep", "sleep", true, ""},
        {"restart", "restart", "restart", true, ""},
        {"shutdown", "shutdown", "shutdown", true, ""},
        {"logout", "logout", "logout", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wire);
        // Taken before the command is sent: the searches below start here and cannot match a line
        // an earlier row left behind.
        const int fromB = b->lineCount();
        // `extra` brings its own leading space, so keep-awake becomes "power keep-awake
        // <fingerprint> 120" and the other rows end at the fingerprint.
        const ControlReply sent =
            a->command(QStringLiteral("power %1 %2%3").arg(c.wire, fingerprintB, c.extra), 20s);
        ASSERT_TRUE(sent) << sent.error.toStdString() << E2E_OUTPUT;
        EXPECT_EQ(sent.payload.value("result", std::string()), "sent");

        // Compares whole lines, so a log line that merely contains "sleep" or "lock" is not taken
        // for the host call.
        const int call =
            b->waitLine([&](const QString& line) { return line == QLatin1String(c.hostCall); }, fromB, 10s);
        ASSERT_GE(call, 0) << "B's host was not called\n" << E2E_OUTPUT;
        // Exactly this call (a keep-awake first clears the host's previous request).
        QStringList calls = b->hostCalls(fromB);
        // Limited to the keep-awake row: in the stop row cancelKeepAwake is the expected call and
        // has to stay in the list.
        if (QLatin1String(c.hostCall) == QLatin1String("keepAwake")) {
            calls.removeAll(QStringLiteral("cancelKeepAwake"));
        }
        // Joining catches extra calls as well: a doubled one would read "sleep,sleep" and differ.
        EXPECT_EQ(calls.join(u','), QString::fromLatin1(c.hostCall)) << E2E_OUTPUT;
        const QByteArray exit = "P10|" + fingerprintB.toLatin1() + "|exit";
        if (c.goingAway) {
            // Announced, awaited, then the host call; and the datagram reached A's namespace.
            const int announced =
                b->waitLineContaining(QStringLiteral("[UDP] Exit announcement to"), fromB, 1s);
            EXPECT_GE(announced, 0) << E2E_OUTPUT;
            // Both values are line positions in B's output, so the smaller came first. A negative
            // position would pass this comparison, hence the separate check before it.
            EXPECT_LT(announced, call) << "the host call came before the exit announcement\n" << E2E_OUTPUT;
            // The datagram is received by this process's event loop, which may lag behind B's
            // output, so the loop runs until it arrives.
            EXPECT_TRUE(tavrimex::test::runLoopUntil([&] { return exitsHeard(exit) > 0; }, 3s)) << E2E_OUTPUT;
        } else {
            // Absence needs time to show: without this pause a wrongly sent announcement could
            // arrive after the check.
            tavrimex::test::runLoopFor(100ms);
            EXPECT_EQ(exitsHeard(exit), 0) << "B announced leaving for " << c.wire;
        }
        // The exit bytes are the same for each going-away row, so the one from sleep would
        // otherwise satisfy the check for restart.
        m_multicast->clear();

        const Json outgoing = newestHistory(*a);
        EXPECT_EQ(outgoing.value("action", std::string()), c.name) << outgoing.dump();
        EXPECT_EQ(outgoing.value("direction", std::string()), "outgoing") << outgoing.dump();
        EXPECT_EQ(outgoing.value("result", std::string()), "performed") << outgoing.dump();
        EXPECT_EQ(outgoing.value("fingerprint", std::string()), fingerprintB.toStdString())
            << outgoing.dump();
        // B records a going-away action once it has been carried out, after its answer.
        Json incoming = newestHistory(*b);
        // Polls for up to 50 x 100 ms, 5 seconds. The rows store different action names, so the
        // previous row's entry cannot end the wait early.
        for (int i = 0; i < 50 && incoming.value("action", std::string()) != c.name; ++i) {
            tavrimex::test::runLoopFor(100ms);
            incoming = newestHistory(*b);
        }
        EXPECT_EQ(incoming.value("action", std::string()), c.name) << incoming.dump();
        EXPECT_EQ(incoming.value("direction", std::string()), "incoming") << incoming.dump();
        EXPECT_EQ(incoming.value("result", std::string()), "performed") << incoming.dump();
        EXPECT_EQ(incoming.value("fingerprint", std::string()), fingerprintA.toStdString())
            << incoming.dump();
        pastTheThrottle();
    }
}

TEST_F(PowerE2eTest, DisplayAndKeepAwakeStatus) {
    const ControlReply display = a->command(QStringLiteral("display-status ") + fingerprintB);
    ASSERT_TRUE(display) << display.error.toStdString() << E2E_OUTPUT;
    // The defaults in these lookups are the failing values: "answered" falls back to false here
    // and "active" to true where it must be false, so a missing key fails the test.
    EXPECT_TRUE(display.payload.value("answered", false)) << display.payload.dump();

    const ControlReply idle = a->command(QStringLiteral("keep-awake-status ") + fingerprintB);
    ASSERT_TRUE(idle) << idle.error.toStdString() << E2E_OUTPUT;
    EXPECT_TRUE(idle.payload.value("answered", false)) << idle.payload.dump();
    EXPECT_FALSE(idle.payload.value("active", true)) << idle.payload.dump();

    ASSERT_TRUE(a->command(QStringLiteral("power keep-awake %1 600").arg(fingerprintB), 20s)) << E2E_OUTPUT;
    const ControlReply awake = a->command(QStringLiteral("keep-awake-status ") + fingerprintB);
    ASSERT_TRUE(awake) << awake.error.toStdString() << E2E_OUTPUT;
    EXPECT_TRUE(awake.payload.value("active", false)) << awake.payload.dump();
    EXPECT_TRUE(awake.payload.contains("until") && awake.payload["until"].is_string())
        << awake.payload.dump();

    // The keep-awake above was a power request, so the stop has to wait out B's limit.
    pastTheThrottle();
    // Counted only now because starting a keep-awake also writes cancelKeepAwake; searching from
    // an earlier line could find that one instead of the stop's.
    const int fromB = b->lineCount();
    const ControlReply stopped = a->command(QStringLiteral("keep-awake-stop ") + fingerprintB, 20s);
    ASSERT_TRUE(stopped) << stopped.error.toStdString() << E2E_OUTPUT;
    EXPECT_EQ(stopped.payload.value("result", std::string()), "stopped");
    EXPECT_GE(b->waitLine([](const QString& l) { return l == QLatin1String("cancelKeepAwake"); }, fromB, 5s),
              0)
        << E2E_OUTPUT;
    const ControlReply after = a->command(QStringLiteral("keep-awake-status ") + fingerprintB);
    ASSERT_TRUE(after) << E2E_OUTPUT;
    EXPECT_FALSE(after.payload.value("active", true)) << after.payload.dump();

    pastTheThrottle();
    // Stopping when nothing runs is still a successful reply; just the result differs,
    // "nothingToStop" instead of "stopped".
    const ControlReply again = a->command(QStringLiteral("keep-awake-stop ") + fingerprintB, 20s);
    ASSERT_TRUE(again) << again.error.toStdString() << E2E_OUTPUT;
    EXPECT_EQ(again.payload.value("result", std::string()), "nothingToStop");
}

} // namespace
