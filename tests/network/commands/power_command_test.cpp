// Outgoing power commands against a real peer server: every action end to end, the
// history on both sides, failures, the going-away inference, "not sent" and wake.
#include "commands_fixture.h"

#include "async_test.h"
#include "core/history/power_history_notifier.h"
#include "core/records/mac_address.h"
#include "netns.h"
#include "network/client/request_errors.h"
#include "network/commands/power_command_errors.h"
#include "network/power/wake_targets.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace tavrimex::test;

namespace {

// Each test starts from a peer and a local installation that are already paired, so a test that
// needs another situation has to undo or change that first. The members are built in the order
// peer, then local, and destroyed in reverse, so the client side goes down while the server it
// talks to still exists.
class PowerCommandTest : public SettingsDirTest {
protected:
    PowerCommandTest() { local.pairWith(peer); }

    const PowerHistoryList& history() const { return local.container->history().state(); }
    // Runs the history's own drain task to its end. Call it after a command and before reading
    // history(), since an entry may still be on its way when the command's task returns.
    void drainHistory() { runTask(local.container->history().drain()); }
    // Moves the peer's clock, not the local one, and takes no real time. Two seconds are more than
    // the peer's limit of one power command per second, so the next command is not answered with
    // 429.
    void nextSecond() { peer.clock.advance(std::chrono::seconds(2)); }

    PeerInstallation peer;
    LocalInstallation local{settingsDir};
};

// Runs the task and hands back a copy of the E it threw, so that a test can look inside the error.
// An empty result means that the task finished normally; an exception of another type passes
// through and fails the test by itself.
template <typename E> std::optional<E> errorOf(QCoro::Task<PowerCommandResult> task) {
    try {
        runTask(std::move(task));
    } catch (const E& error) {
        return error;
    }
    return std::nullopt;
}

// The real sender, aimed at one loopback port instead of the LAN's broadcast addresses.
QCoro::Task<WakeOnLanResult> wakeOnLoopback(QStringList macs, quint16 port) {
    WakeTargetGroup loopback;
    loopback.localAddress = QStringLiteral("127.0.0.1");
    loopback.name = QStringLiteral("lo");
    WakeTarget target;
    target.address = QStringLiteral("127.0.0.1");
    target.port = port;
    loopback.targets.append(target);
    QList<QByteArray> packets = wakePacketsFor(macs);
    QList<WakeTargetGroup> groups{loopback};
    WakeOnLanResult result =
        co_await sendWakePackets(std::move(packets), std::move(groups), std::chrono::milliseconds(10));
    co_return result;
}

} // namespace

// Each action goes out twice. The bare API call shows the status and JSON on the wire; the
// controller's call then shows what is built on top of it: the result, the entries in both
// histories, the expected departure and the log line.
TEST_F(PowerCommandTest, EveryActionArrivesWithItsAnswerHostCallAndHistory) {
    struct Case {
        PowerAction action;
        std::optional<std::int64_t> seconds;
        Json answer;
        // Left empty for keepAwakeStop, for which the loop then skips both waits for a host event.
        QString hostEvent;
    };
    const std::vector<Case> cases = {
        {PowerAction::lock, {}, Json{{"performed", true}}, QStringLiteral("host lock")},
        {PowerAction::displayOff, {}, Json{{"performed", true}}, QStringLiteral("host displayOff")},
        {PowerAction::displayOn, {}, Json{{"performed", true}}, QStringLiteral("host displayOn")},
        {PowerAction::keepAwake, 600, Json{{"performed", true}}, QStringLiteral("keep-awake 600 for Laptop")},
        {PowerAction::keepAwakeStop, {}, Json{{"performed", true}}, QString()},
        {PowerAction::sleep, {}, Json{{"accepted", true}}, QStringLiteral("host sleep")},
        {PowerAction::restart, {}, Json{{"accepted", true}}, QStringLiteral("host restart")},
        {PowerAction::shutdown, {}, Json{{"accepted", true}}, QStringLiteral("host shutdown")},
        {PowerAction::logout, {}, Json{{"accepted", true}}, QStringLiteral("host logout")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(powerActionName(c.action).toStdString());
        // The wire answer, straight from the API client.
        nextSecond();
        // A stop needs a keep-awake that is running, otherwise the peer answers 409 invalid-state.
        // It is set before each of the two sends, so the second stop does not depend on what the
        // first one left behind.
        if (c.action == PowerAction::keepAwakeStop) {
            peer.env.keepAwakeEndsAt = 1700000000000LL;
        }
        const PeerAnswer answer = runTask(local.api->sendPowerRequest(
            peer.device(), PowerActionDto{kPeerId, c.action, 1, false, c.seconds}));
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.json, c.answer);
        // An answer does not prove that the host call has already been made, so the event loop
        // runs until the event shows up, for at most three seconds.
        if (!c.hostEvent.isEmpty()) {
            EXPECT_TRUE(
                runLoopUntil([&] { return peer.env.events.contains(c.hostEvent); }, std::chrono::seconds(3)));
        }
        // The same through the controller, with the history on both sides.
        nextSecond();
        if (c.action == PowerAction::keepAwakeStop) {
            peer.env.keepAwakeEndsAt = 1700000000000LL;
        }
        // The direct API call has just left the same host event and a peer history entry. Without
        // clearing them the waits below would be met at once by the earlier send, and the expected
        // departures would add up from one action to the next.
        peer.env.events.clear();
        peer.env.history.clear();
        local.nearby.expected.clear();
        EXPECT_EQ(runTask(local.commands->sendPowerCommand(c.action, peer.device(), true, c.seconds)),
                  PowerCommandResult::sent);
        if (!c.hostEvent.isEmpty()) {
            EXPECT_TRUE(
                runLoopUntil([&] { return peer.env.events.contains(c.hostEvent); }, std::chrono::seconds(3)));
        }
        drainHistory();
        ASSERT_FALSE(history().isEmpty());
        // The newest local entry stands at the front, so this is the current action although older
        // entries pile up behind it. The reference points into the live state and is not used
        // again once the event loop runs below.
        const PowerHistoryEntry& entry = history().front();
        EXPECT_EQ(entry.action, c.action);
        EXPECT_EQ(entry.direction, PowerHistoryDirection::outgoing);
        EXPECT_EQ(entry.result, PowerHistoryResult::performed);
        EXPECT_EQ(entry.ip, QStringLiteral("127.0.0.1"));
        // The duration travels as a 64-bit number and is kept as an int: 600 must come back as
        // 600, and an action without a duration must stay empty rather than turn into 0.
        EXPECT_EQ(entry.seconds, c.seconds ? std::optional<int>(int(*c.seconds)) : std::nullopt);
        // This has to be an ASSERT, because back() on an empty list is undefined.
        ASSERT_TRUE(runLoopUntil([&] { return !peer.env.history.empty(); }, std::chrono::seconds(3)));
        EXPECT_EQ(peer.env.history.back().action, c.action);
        EXPECT_EQ(peer.env.history.back().result, PowerHistoryResult::performed);
        // The peer files the command under the certificate of the installation that sent it.
        EXPECT_EQ(peer.env.history.back().fingerprint, localCertificate().fingerprint);
        EXPECT_EQ(local.nearby.expected.size(), isGoingAway(c.action) ? 1 : 0);
        EXPECT_TRUE(local.logContains(QStringLiteral("[TCP] Dispatched /POWER:%1 to Desk, 127.0.0.1")
                                          .arg(powerActionWireName(c.action))));
    }
    // Wake goes through wakeFavorite instead. Passing it here is treated as a wrong argument, not
    // as a failed request.
    EXPECT_THROW(runTask(local.commands->sendPowerCommand(PowerAction::wake, peer.device())),
                 std::invalid_argument);
}

TEST_F(PowerCommandTest, FailingAnswersAreRecordedAndThrown) {
    // 401: the peer forgot us.
    peer.env.favorites.clear();
    // Only the peer's side of the pairing is gone. The local favorite still supplies an
    // identifier, so the command really goes out and comes back as 401; with the local favorite
    // missing it would end as notSent.
    const auto unpaired =
        errorOf<UnpairedDeviceError>(local.commands->sendPowerCommand(PowerAction::lock, peer.device()));
    ASSERT_TRUE(unpaired);
    EXPECT_EQ(unpaired->favorite().pairId, kPeerId);
    drainHistory();
    // The failure is written to the history as well as thrown, so a caller that catches the error
    // still finds the entry.
    EXPECT_EQ(history().front().result, PowerHistoryResult::failed);
    EXPECT_EQ(history().front().reason, QStringLiteral("unpaired"));
    EXPECT_EQ(history().front().statusCode, 401);

    // 409 invalid-state on keep-awake stop: ignored, and "nothing to stop".
    PeerInstallation fresh;
    // The first peer no longer knows this installation, so the rest runs against a new one, which
    // has no keep-awake to stop.
    local.pairWith(fresh);
    // Here 409 becomes a return value instead of an exception, and the entry is ignored rather
    // than failed.
    EXPECT_EQ(runTask(local.commands->stopRemoteKeepAwake(fresh.device())),
              KeepAwakeStopResult::nothingToStop);
    drainHistory();
    EXPECT_EQ(history().front().action, PowerAction::keepAwakeStop);
    EXPECT_EQ(history().front().result, PowerHistoryResult::ignored);
    EXPECT_EQ(history().front().statusCode, 409);
    EXPECT_EQ(history().front().reason, QStringLiteral("invalid-state"));

    // A second command within a second: rate-limit, a PowerRequestError with the peer's words.
    fresh.env.keepAwakeEndsAt = 1700000000000LL;
    // The advance lets the stop through although another request came just before it. The lock
    // that follows gets no advance, so it falls within the same second and is refused with 429.
    fresh.clock.advance(std::chrono::seconds(2));
    EXPECT_EQ(runTask(local.commands->stopRemoteKeepAwake(fresh.device())), KeepAwakeStopResult::stopped);
    const auto limited =
        errorOf<PowerRequestError>(local.commands->sendPowerCommand(PowerAction::lock, fresh.device()));
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->message(), QStringLiteral("[429] Too many power requests"));
    drainHistory();
    EXPECT_EQ(history().front().reason, QStringLiteral("rate-limit"));
    EXPECT_EQ(history().front().statusCode, 429);
}

TEST_F(PowerCommandTest, AnotherCertificateIsRefused) {
    Device impostor = peer.device();
    impostor.fingerprint = intruderCertificate().fingerprint;
    // The favorite takes the same wrong fingerprint as the device. That way the command has a
    // pairing to work with, and what stops it is the certificate the peer presents, not a missing
    // identifier.
    FavoriteDevice f = *local.favoriteOf(peer);
    f.fingerprint = impostor.fingerprint;
    runTask(local.container->favorites().dispatch(AddFavoriteAction{f}));
    const auto error =
        errorOf<PowerRequestError>(local.commands->sendPowerCommand(PowerAction::lock, impostor));
    ASSERT_TRUE(error);
    // A certificate mismatch is request-failed, which keeps it apart from the network-error of a
    // stalled or refused connection.
    EXPECT_EQ(classifyRequestError(error->cause()), QStringLiteral("request-failed"));
    // There is no event to wait for when nothing should happen, so a wrongly delivered lock gets
    // 50 ms to show itself before its absence is checked.
    runLoopFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(peer.env.events.contains(QStringLiteral("host lock")));
    EXPECT_TRUE(peer.env.history.empty());
}

// The peer takes the shutdown and goes away before answering: after the receive time-out
// one probe finds nobody, so the command counts as performed.
TEST_F(PowerCommandTest, GoingAwayWithoutAnswerIsInferredWhenThePeerVanished) {
    // The stall has to outlast the client's receive time-out, otherwise an ordinary answer would
    // arrive. Vanishing is the second half of the condition: the same stall from a peer that still
    // answers the probe ends in a failure, as the next test shows.
    peer.env.stallGoingAway = std::chrono::milliseconds(1500);
    peer.env.vanish = true;
    EXPECT_EQ(runTask(local.commands->sendPowerCommand(PowerAction::shutdown, peer.device())),
              PowerCommandResult::inferred);
    drainHistory();
    // One command leaves one entry, so the time-out must not be recorded as a failure before the
    // inference records it as performed.
    ASSERT_EQ(history().size(), 1);
    EXPECT_EQ(history().front().result, PowerHistoryResult::performed);
    EXPECT_EQ(local.nearby.expected, QStringList{QStringLiteral("127.0.0.1 shutdown")});
    // Pins: the inference only probed, so the registry went on listing the vanished peer.
    EXPECT_EQ(local.nearby.rechecked, QStringList{QStringLiteral("127.0.0.1 silent")});
    EXPECT_TRUE(local.logContains(
        QStringLiteral("[TCP] Inferred /POWER:shutdown success for Desk, 127.0.0.1 after heartbeat miss")));
    // Lets the peer's 1500 ms stall run out while both installations still exist, before the
    // fixture is torn down.
    runLoopFor(std::chrono::milliseconds(1300));
}

TEST_F(PowerCommandTest, GoingAwayWithoutAnswerFailsWhileThePeerStillAnswers) {
    peer.env.stallGoingAway = std::chrono::milliseconds(1500);
    const auto error =
        errorOf<PowerRequestError>(local.commands->sendPowerCommand(PowerAction::sleep, peer.device()));
    ASSERT_TRUE(error);
    drainHistory();
    ASSERT_EQ(history().size(), 1);
    EXPECT_EQ(history().front().result, PowerHistoryResult::failed);
    EXPECT_EQ(history().front().reason, QStringLiteral("network-error"));
    // No HTTP answer came, so the status stays empty instead of holding a number such as 0.
    EXPECT_FALSE(history().front().statusCode);
    EXPECT_EQ(local.nearby.rechecked, QStringList{QStringLiteral("127.0.0.1 answered")});
    runLoopFor(std::chrono::milliseconds(1300));
}

// A refused connection proves nothing left: never inferred, and no probe is made.
TEST_F(PowerCommandTest, RefusedConnectionIsNeverInferred) {
    // Both the device and the stored favorite are pointed at a port where nobody listens, so the
    // connection is refused whichever of the two supplies the port.
    Device gone = peer.device();
    gone.port = ServerHarness::freePort();
    FavoriteDevice f = *local.favoriteOf(peer);
    f.port = gone.port;
    runTask(local.container->favorites().dispatch(AddFavoriteAction{f}));
    // Shutdown is a going-away action and could qualify for the inference, while lock never could;
    // a refused connection has to give the same failure for both. Neither reaches the peer, so no
    // clock advance is needed between them.
    for (PowerAction action : {PowerAction::shutdown, PowerAction::lock}) {
        const auto error = errorOf<PowerRequestError>(local.commands->sendPowerCommand(action, gone));
        ASSERT_TRUE(error);
        drainHistory();
        EXPECT_EQ(history().front().result, PowerHistoryResult::failed);
        EXPECT_EQ(history().front().reason, QStringLiteral("network-error"));
    }
    EXPECT_TRUE(local.nearby.expected.isEmpty());
    EXPECT_FALSE(local.logContains(QStringLiteral("Inferred")));
}

TEST_F(PowerCommandTest, NothingIsSentWithoutAPairingIdentifier) {
    runTask(local.container->favorites().dispatch(RemoveFavoriteAction{peer.device().fingerprint}));
    // The screens pair first, after asking; the controller alone never pairs.
    const auto sendPairingFirst = [&](PowerAction action) {
        // A declined question or a failed pairing does not throw here. The command is then tried
        // anyway, and its notSent shows that no identifier was obtained.
        runTask(ensurePaired(*local.commands, local.ui, peer.device()));
        return runTask(local.commands->sendPowerCommand(action, peer.device()));
    };
    EXPECT_EQ(runTask(local.commands->sendPowerCommand(PowerAction::lock, peer.device())),
              PowerCommandResult::notSent);
    local.ui.confirmAnswer = false;
    EXPECT_EQ(sendPairingFirst(PowerAction::lock), PowerCommandResult::notSent);
    runTask(ensurePaired(*local.commands, local.ui, peer.device()));
    EXPECT_EQ(runTask(local.commands->stopRemoteKeepAwake(peer.device())), KeepAwakeStopResult::notSent);
    // Pairing is refused while this installation's server is stopped: still not sent.
    local.ui.confirmAnswer = true;
    local.server.running.reset();
    EXPECT_EQ(sendPairingFirst(PowerAction::lock), PowerCommandResult::notSent);
    // Draining first makes the empty history meaningful: an entry still on its way would otherwise
    // be missed.
    drainHistory();
    EXPECT_TRUE(history().isEmpty());
    EXPECT_TRUE(peer.env.history.empty());
    EXPECT_FALSE(peer.env.events.contains(QStringLiteral("host lock")));
}

// The real sender with its default options, inside a namespace of its own: each wake copies
// the shared port list into its options, and the list must come out of every wake as it went
// in (a miscompiled defaulted argument once released it twice, and Quit then wrote into the
// freed list).
TEST_F(PowerCommandTest, WakesWithTheDefaultOptionsLeaveTheWakePortsWhole) {
    TAVRIMEX_SKIP_WITHOUT_NETNS();
    QString error;
    auto link = NetnsPair::create(&error);
    ASSERT_TRUE(link) << error.toStdString();
    QUdpSocket discardPort;
    {
        // A socket stays in the network namespace it was created in. Binding inside this scope
        // therefore puts it in B for good, although the thread returns to its former namespace
        // when the scope ends.
        ScopedNetns inB(link->nameB());
        ASSERT_TRUE(inB.ok());
        ASSERT_TRUE(discardPort.bind(QHostAddress::AnyIPv4, 9));
    }
    // No wakeSender is set, which is what makes the controller use the real sender with its
    // defaults.
    PowerCommandContext context;
    context.api = local.api.get();
    context.favorites = &local.container->favorites();
    context.history = &local.container->history();
    context.networkLog = &local.container->networkLog();
    PowerCommandController commands(context);
    FavoriteDevice favorite = *local.favoriteOf(peer);
    favorite.macAddresses = QStringList{QStringLiteral("aa:bb:cc:dd:ee:ff")};
    favorite.ip = link->addressB();

    for (int wake = 0; wake < 2; ++wake) {
        {
            // The whole task runs inside the scope, so the sockets it opens belong to A and their
            // packets have to cross the link to B.
            ScopedNetns inA(link->nameA());
            ASSERT_TRUE(inA.ok());
            runTask(commands.wakeFavorite(favorite));
        }
        ASSERT_TRUE(runLoopUntil([&] { return discardPort.hasPendingDatagrams(); }, std::chrono::seconds(2)));
        EXPECT_EQ(discardPort.receiveDatagram().data(),
                  buildMagicPacket(QStringLiteral("aa:bb:cc:dd:ee:ff")));
        // Whatever else this wake delivered is thrown away, so that it does not satisfy the wait
        // of the next round.
        while (discardPort.hasPendingDatagrams()) {
            discardPort.receiveDatagram();
        }
        ASSERT_EQ(kWakePorts, (QList<quint16>{9, 7})) << "after wake " << wake + 1;
    }
    // What reads the list by default reads it whole.
    EXPECT_EQ(expandWakeTargets({QStringLiteral("10.0.0.255")}).size(), 2);
    drainHistory();
    EXPECT_EQ(history().front().action, PowerAction::wake);
    EXPECT_EQ(history().front().result, PowerHistoryResult::performed);
}

TEST_F(PowerCommandTest, WakeSendsMagicPacketsAndRecordsIt) {
    QUdpSocket receiver;
    ASSERT_TRUE(receiver.bind(QHostAddress::LocalHost, 0));
    const quint16 port = receiver.localPort();
    PowerCommandContext context;
    context.api = local.api.get();
    context.favorites = &local.container->favorites();
    context.history = &local.container->history();
    context.networkLog = &local.container->networkLog();
    // The lambda is not a coroutine itself: it passes its captured port by value into one and
    // returns the task, so nothing refers to the capture later. The second argument is not needed
    // for a fixed loopback target.
    context.wakeSender = [port](QStringList macs, QString) { return wakeOnLoopback(std::move(macs), port); };
    PowerCommandController commands(context);

    FavoriteDevice favorite = *local.favoriteOf(peer);
    // Two spellings of one address. Both are brought to the form aa:bb:cc:dd:ee:ff but not merged,
    // which is why the log line below names it twice.
    favorite.macAddresses =
        QStringList{QStringLiteral("AA-BB-CC-DD-EE-FF"), QStringLiteral("aa:bb:cc:dd:ee:ff")};
    runTask(commands.wakeFavorite(favorite));
    ASSERT_TRUE(runLoopUntil([&] { return receiver.hasPendingDatagrams(); }, std::chrono::seconds(2)));
    const QByteArray packet = receiver.receiveDatagram().data();
    EXPECT_EQ(packet, buildMagicPacket(QStringLiteral("aa:bb:cc:dd:ee:ff")));
    drainHistory();
    EXPECT_EQ(history().front().action, PowerAction::wake);
    EXPECT_EQ(history().front().result, PowerHistoryResult::performed);
    EXPECT_TRUE(local.logContains(QStringLiteral(
        "[UDP] Sending Wake-on-LAN to Desk: MAC aa:bb:cc:dd:ee:ff, aa:bb:cc:dd:ee:ff, last IP 127.0.0.1")));
    EXPECT_TRUE(
        local.logContains(QStringLiteral("[UDP] Sent Wake-on-LAN to Desk via lo -> 127.0.0.1:%1").arg(port)));

    // An address that is stored but unreadable counts as an attempt: it is logged and recorded as
    // failed, and then thrown.
    favorite.macAddresses = QStringList{QStringLiteral("not a mac")};
    EXPECT_THROW(runTask(commands.wakeFavorite(favorite)), MacFormatError);
    drainHistory();
    EXPECT_EQ(history().front().result, PowerHistoryResult::failed);
    EXPECT_EQ(history().front().reason, QStringLiteral("request-failed"));
    EXPECT_TRUE(
        local.logContains(QStringLiteral("[UDP] Wake-on-LAN failed for Desk: No valid MAC address to wake")));

    const int logged = local.networkLog().size();
    // With no addresses stored at all the command stops earlier, with a state error and not a
    // single log line. The size taken above is the measure for that.
    favorite.macAddresses.reset();
    try {
        runTask(commands.wakeFavorite(favorite));
        ADD_FAILURE() << "wake without MAC address";
    } catch (const CommandStateError& error) {
        EXPECT_STREQ(error.what(), "Wake is unavailable because no MAC address is stored for Desk");
    }
    EXPECT_EQ(local.networkLog().size(), logged) << "nothing logged before the state error";
}
