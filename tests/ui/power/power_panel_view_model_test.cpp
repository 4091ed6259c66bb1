/*
 * Drives a power panel view model against a scripted query backend and a clock the tests move by
 * hand, so every refresh, answer and countdown step happens when a test says so. The fixture holds
 * the shared state: the known devices, the backend and the current time. A test changes that
 * state, builds a panel on it, starts it, then ticks it or runs the event loop until the backend's
 * counters or the panel's state show the result. Queries finish through the event loop, which is
 * why checks that depend on an answer wait for it first.
 */
#include "async_test.h"
#include "core/async/shared_result.h"
#include "power_test_support.h"
#include "translations.h"
#include "ui/power/power_panel_query_ports.h"
#include "ui/power/power_panel_view_model.h"
#include "ui/power/power_tab_rows.h"
#include "ui/shared/power_sources.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace tavrimex::test;
using namespace std::chrono_literals;

namespace {

// A scripted network side: answers as told, counts the calls, and can hold the peer's
// answers back until released, to show what happens while a query is under way.
class ScriptedBackend : public PowerPanelQueryPorts {
public:
    QCoro::Task<PeerQueryResult<bool>> fetchDisplayStatus(Device device) override {
        // Counted before the gate, so a query that is still held already shows in the counter. The
        // one-at-a-time test relies on this to tell a waiting query from one that was never sent.
        ++displayCalls;
        asked.push_back(device.ip);
        co_await gateFor();
        // A copy: QCoro 0.8 moves from a non-const lvalue given to co_return, which
        // would empty the scripted answer after its first use.
        PeerQueryResult<bool> answer = display;
        co_return answer;
    }
    QCoro::Task<PeerQueryResult<RemoteKeepAwakeStatus>> fetchKeepAwakeStatus(Device) override {
        ++keepAwakeCalls;
        co_await gateFor();
        PeerQueryResult<RemoteKeepAwakeStatus> answer = keepAwake;
        co_return answer;
    }
    void upsertDevice(const Device&) override { ++upserts; }
    QCoro::Task<bool> recheckDevice(Device device) override {
        ++rechecks;
        rechecked.push_back(device.ip);
        co_await gateFor();
        // Runs after the gate and before the result is returned, so a test can change the device
        // lists before the panel resumes with the recheck's answer. The answer itself is always
        // false.
        if (onRecheck) {
            onRecheck();
        }
        co_return false;
    }
    // Not gated: hold() delays the peer calls only, and this computer's own display state is
    // answered even while they wait.
    QCoro::Task<std::optional<bool>> queryDisplayOn() override {
        ++localDisplayCalls;
        std::optional<bool> answer = localDisplay;
        co_return answer;
    }

    // Until release(), every peer answer waits.
    void hold() { gate.emplace(); }
    void release() {
        // The gate is taken out of the member before its waiters are woken, so a query that begins
        // as a consequence of the release finds no gate and runs through. With no gate set, a
        // release does nothing.
        auto g = std::move(gate);
        gate.reset();
        if (g) {
            g->setValue();
        }
    }

    PeerQueryResult<bool> display{true, true};
    // Both scripted answers start as ones the panel can use; a test plays a silent peer by
    // assigning an empty {} instead.
    PeerQueryResult<RemoteKeepAwakeStatus> keepAwake{RemoteKeepAwakeStatus{false, std::nullopt}, true};
    std::optional<bool> localDisplay;
    std::function<void()> onRecheck;
    int displayCalls = 0, keepAwakeCalls = 0, upserts = 0, rechecks = 0, localDisplayCalls = 0;
    QStringList asked, rechecked;

private:
    QCoro::Task<> gateFor() {
        if (gate) {
            // The waiting coroutine keeps its own copy, because release() empties the member while
            // this one is still suspended.
            SharedResult<> g = *gate;
            co_await g;
        }
    }
    std::optional<SharedResult<>> gate;
};

// Panels are locals of the test bodies and hold pointers to the fixture's sources and backend, so
// they are gone before these members are destroyed.
class PowerPanelTest : public ::testing::Test {
protected:
    PowerPanelTest() {
        peer = favoriteOf(QStringLiteral("Office"), DeviceType::windows, QStringLiteral("abc123"));
        peer.macAddresses = QStringList{QStringLiteral("aa:bb:cc:dd:ee:ff")};
        // The fingerprint differs from the favourite's only in case, "ABC123" against "abc123", so
        // tests that use both devices also depend on matching that ignores case.
        online = deviceOf(QStringLiteral("Office"), DeviceType::windows, QStringLiteral("ABC123"),
                          QStringLiteral("10.0.0.5"));
        sources.setFavorites({peer});
        sources.setNearby({online}, false);
    }

    PowerPanelPorts context() {
        PowerPanelPorts c;
        c.sources = &sources;
        c.queries = &backend;
        // The return type is spelled out because a lambda would otherwise return a copy of the
        // texts instead of a reference to the fixture's object.
        c.texts = [this]() -> const Translations& { return english; };
        // Reads the member at each call, so assigning to now moves the time of a panel that
        // already exists.
        c.clock = [this] { return now; };
        // The tests tick by hand on their own clock.
        c.tickInterval = std::chrono::hours(1);
        return c;
    }
    std::unique_ptr<PowerPanelViewModel> peerPanel() {
        return std::make_unique<PowerPanelViewModel>(context(), peer, online, false);
    }
    std::unique_ptr<PowerPanelViewModel> thisPanel() {
        const Device me = deviceOf(QStringLiteral("me"), DeviceType::linux, QStringLiteral("own"),
                                   QStringLiteral("192.0.2.1"));
        return std::make_unique<PowerPanelViewModel>(
            context(), thisComputerFavorite(me, QStringLiteral("This Device")), me, true);
    }
    static QStringList labels(PowerPanelViewModel& p) {
        QStringList out;
        for (const ActionTile& t : p.tiles()->tiles()) {
            out.push_back(t.label);
        }
        return out;
    }
    static const ActionTile& tile(PowerPanelViewModel& p, PowerAction action) {
        for (const ActionTile& t : p.tiles()->tiles()) {
            if (t.action == action) {
                return t;
            }
        }
        // A reference is returned, so there is no null to hand back; a missing tile ends the test
        // with an exception.
        throw std::logic_error("no such tile");
    }

    Translations english;
    PowerSources sources;
    ScriptedBackend backend;
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    FavoriteDevice peer;
    Device online;
};

} // namespace

TEST_F(PowerPanelTest, FirstFrameOffersDisplayOffAndKeepAwake) {
    // Not started, so no query has gone out: an unknown display state gives the "Display off"
    // label, and an online peer has no wake tile.
    auto panel = peerPanel();
    EXPECT_EQ(panel->viewState(), PowerPanelViewModel::ViewState::actionGrid);
    EXPECT_EQ(panel->title(), QStringLiteral("Office"));
    EXPECT_EQ(labels(*panel),
              (QStringList{"Sleep", "Lock", "Display off", "Restart", "Shut down", "Log out", "Keep awake"}));
    EXPECT_EQ(panel->displayStateValue(), PowerPanelViewModel::DisplayState::unknown);
}

TEST_F(PowerPanelTest, RequeriesEveryTenSecondsOnTheInjectedClock) {
    backend.display = {false, true};
    auto panel = peerPanel();
    panel->start();
    ASSERT_TRUE(runLoopUntil([&] { return backend.displayCalls == 1 && backend.keepAwakeCalls == 1; }));
    EXPECT_TRUE(panel->tickerRunning());
    // The peer reported its display off: the toggle offers to turn it on.
    ASSERT_TRUE(runLoopUntil([&] { return panel->displayState() == false; }));
    EXPECT_EQ(tile(*panel, PowerAction::displayOff).label, QStringLiteral("Display on"));
    EXPECT_EQ(backend.asked, QStringList{QStringLiteral("10.0.0.5")});
    EXPECT_GE(backend.upserts, 1);

    panel->start(); // once only
    // Nine seconds after the first refresh is one short of the interval; the further second below
    // reaches ten and triggers the next query.
    now = now.addSecs(9);
    panel->onPanelTick();
    runLoopFor(20ms);
    EXPECT_EQ(backend.displayCalls, 1);

    now = now.addSecs(1);
    panel->onPanelTick();
    ASSERT_TRUE(runLoopUntil([&] { return backend.displayCalls == 2; }));
    EXPECT_EQ(panel->lastRefresh(), now);

    // A clock set back does not stall the refresh until it catches up.
    now = now.addSecs(-3600);
    panel->onPanelTick();
    ASSERT_TRUE(runLoopUntil([&] { return backend.displayCalls == 3; }));
}

TEST_F(PowerPanelTest, OnePeerRefreshAtATime) {
    backend.hold();
    auto panel = peerPanel();
    panel->start();
    for (int i = 1; i <= 3; ++i) {
        // Each step alone exceeds the ten-second interval, so at 11, 22 and 33 seconds a refresh
        // is due, and only the one still waiting holds it back.
        now = now.addSecs(11);
        panel->onPanelTick();
    }
    runLoopFor(20ms);
    EXPECT_EQ(backend.displayCalls, 1);
    EXPECT_EQ(backend.keepAwakeCalls, 1);
    backend.release();
    // Lets the first refresh finish; the next tick could otherwise still find it under way.
    runLoopFor(20ms);
    now = now.addSecs(11);
    panel->onPanelTick();
    ASSERT_TRUE(runLoopUntil([&] { return backend.displayCalls == 2; }));
}

TEST_F(PowerPanelTest, PeerWithoutPermissionsIsNotAsked) {
    peer.remoteAllowedPowerActions = permissionBit(PowerAction::sleep);
    // The stored favourite decides what is allowed, so the changed permissions must go into the
    // sources too, not just into the panel's argument.
    sources.setFavorites({peer});
    auto panel = peerPanel();
    panel->start();
    runLoopFor(20ms);
    EXPECT_EQ(backend.displayCalls, 0);
    EXPECT_EQ(backend.keepAwakeCalls, 0);
    EXPECT_EQ(tile(*panel, PowerAction::displayOff).secondLine(), QStringLiteral("Not allowed"));
    EXPECT_EQ(tile(*panel, PowerAction::keepAwake).secondLine(), QStringLiteral("Not allowed"));
    // Neither query answered: the peer is rechecked.
    EXPECT_EQ(backend.rechecks, 1);
}

TEST_F(PowerPanelTest, SilentPeerIsRecheckedAndTheSheetTurnsToWake) {
    backend.display = {};
    backend.keepAwake = {};
    backend.onRecheck = [&] { sources.setNearby({}, false); };
    auto panel = peerPanel();
    QSignalSpy closes(panel.get(), &PowerPanelViewModel::closeRequested);
    panel->start();
    ASSERT_TRUE(runLoopUntil([&] { return backend.rechecks == 1; }));
    EXPECT_EQ(panel->viewState(), PowerPanelViewModel::ViewState::wakeOnly);
    EXPECT_EQ(labels(*panel), QStringList{QStringLiteral("Wake")});
    EXPECT_TRUE(tile(*panel, PowerAction::wake).enabled);
    EXPECT_EQ(closes.count(), 0);

    // Offline, the ticker asks nothing and rechecks nothing.
    now = now.addSecs(30);
    panel->onPanelTick();
    runLoopFor(20ms);
    EXPECT_EQ(backend.rechecks, 1);
    EXPECT_EQ(backend.displayCalls, 1);
}

TEST_F(PowerPanelTest, OfflineAtOpeningIsRecheckedAtItsStoredAddress) {
    sources.setNearby({}, false);
    auto panel = std::make_unique<PowerPanelViewModel>(context(), peer, std::nullopt, false);
    EXPECT_EQ(panel->viewState(), PowerPanelViewModel::ViewState::wakeOnly);
    panel->start();
    ASSERT_TRUE(runLoopUntil([&] { return backend.rechecks == 1; }));
    EXPECT_EQ(backend.rechecked, QStringList{peer.ip});
}

TEST_F(PowerPanelTest, CountdownRunsOutAtTheTick) {
    // 3725 seconds is 1 hour, 2 minutes and 5 seconds, hence "1:02:05". The end is an absolute
    // time, so later answers with the same value do not restart the countdown.
    backend.keepAwake = {RemoteKeepAwakeStatus{true, now.addSecs(3725)}, true};
    auto panel = peerPanel();
    panel->start();
    ASSERT_TRUE(runLoopUntil([&] { return panel->keepAwakeActive(); }));
    EXPECT_EQ(panel->keepAwakeRemainingText(), QStringLiteral("1:02:05"));
    EXPECT_EQ(tile(*panel, PowerAction::keepAwake).label, QStringLiteral("Stop"));

    // Leaves 59 seconds. The text is checked without running the loop, so it has to come from the
    // clock at the tick and not from a new answer.
    now = now.addSecs(3725 - 59);
    panel->onPanelTick();
    EXPECT_EQ(tile(*panel, PowerAction::keepAwake).secondLine(), QStringLiteral("00:59"));

    backend.hold(); // the re-query that this tick starts must not bring the status back
    now = now.addSecs(59);
    panel->onPanelTick();
    EXPECT_FALSE(panel->keepAwakeActive());
    EXPECT_EQ(tile(*panel, PowerAction::keepAwake).label, QStringLiteral("Keep awake"));
    backend.release();
}

TEST_F(PowerPanelTest, StoredFavouriteDecidesAndMatchesWithoutCase) {
    auto panel = peerPanel();
    EXPECT_TRUE(tile(*panel, PowerAction::restart).enabled);
    FavoriteDevice stored = peer;
    stored.fingerprint = peer.fingerprint.toUpper();
    stored.editedAlias = QStringLiteral("Renamed");
    stored.remoteAllowedPowerActions &= ~permissionBit(PowerAction::restart);
    // The panel was built with the old copy; the new title and the refused restart have to reach
    // it through the sources.
    sources.setFavorites({stored});
    EXPECT_EQ(panel->title(), QStringLiteral("Renamed"));
    EXPECT_FALSE(tile(*panel, PowerAction::restart).enabled);
    EXPECT_EQ(tile(*panel, PowerAction::restart).secondLine(), QStringLiteral("Not allowed"));
}

TEST_F(PowerPanelTest, ThisComputerReadsTheHostAndItsOwnKeepAwake) {
    backend.localDisplay = false;
    KeepAwakeState ka;
    ka.startedAt = now;
    ka.endsAt = now.addSecs(600);
    sources.setKeepAwake(ka);
    auto panel = thisPanel();
    EXPECT_EQ(panel->title(), QStringLiteral("This Device"));
    panel->start();
    // The state is optional, and an empty one does not equal false, so this waits for a real
    // answer and not just for the absence of "on".
    ASSERT_TRUE(runLoopUntil([&] { return panel->displayState() == false; }));
    EXPECT_EQ(tile(*panel, PowerAction::displayOff).label, QStringLiteral("Display on"));
    EXPECT_TRUE(panel->keepAwakeActive());
    EXPECT_EQ(panel->keepAwakeRemainingText(), QStringLiteral("10:00"));
    // No counter can go below zero, so a sum of zero proves that each of the three peer calls was
    // left unused.
    EXPECT_EQ(backend.displayCalls + backend.keepAwakeCalls + backend.rechecks, 0);
    // No wake tile on this computer's sheet.
    EXPECT_EQ(panel->tiles()->tiles().size(), 7);
    EXPECT_FALSE(panel->isActionEnabled(PowerAction::wake));
}

TEST_F(PowerPanelTest, ClosedOrDestroyedSheetIsLeftAlone) {
    backend.hold();
    backend.display = {false, true};
    auto panel = peerPanel();
    panel->start();
    panel->dispose();
    EXPECT_FALSE(panel->tickerRunning());
    // Attached after dispose(), so only signals caused by the late answers would be counted.
    QSignalSpy changes(panel.get(), &PowerPanelViewModel::stateChanged);
    backend.release();
    runLoopFor(20ms);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(panel->displayState(), std::nullopt);
    // Closing a sheet that is already disposed must be harmless.
    panel->closePowerSheet();

    // Destroyed while its queries wait: the answers arrive into nothing.
    backend.hold();
    auto second = peerPanel();
    second->start();
    second.reset();
    backend.release();
    runLoopFor(20ms);
    // One query from each panel: the second was sent before its panel was destroyed, and its late
    // answer started no other.
    EXPECT_EQ(backend.displayCalls, 2);
}
