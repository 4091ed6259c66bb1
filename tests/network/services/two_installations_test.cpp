// Two whole installations in one process, each with its own settings folder, identity,
// provider container and network services, talking over loopback: pairing with the
// identifiers crossed, every power action A -> B carried out by B's host, both histories,
// the status queries, and the refusals a wrong peer meets.
#include "services_fixture.h"

#include "async_test.h"
#include "core/favorites/favorite_actions.h"
#include "core/favorites/favorites_notifier.h"
#include "core/history/power_history_notifier.h"
#include "core/identity/security_context_notifier.h"
#include "core/network_log/network_log_notifier.h"
#include "network/commands/power_command_errors.h"

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace tavrimex::test;
using namespace std::chrono_literals;

namespace {

std::optional<FavoriteDevice> favoriteWith(ServicesHarness& side, const QString& fingerprint) {
    for (const FavoriteDevice& favorite : side.container->favorites().state()) {
        if (favorite.fingerprint == fingerprint) {
            return favorite;
        }
    }
    return std::nullopt;
}

QString fingerprintOf(ServicesHarness& side) {
    return side.container->securityContext().state().certificateHash;
}

bool logHas(ServicesHarness& side, const QString& start) {
    for (const auto& entry : side.container->networkLog().state()) {
        if (entry.log.startsWith(start)) {
            return true;
        }
    }
    return false;
}

class TwoInstallationsTest : public ::testing::Test {
protected:
    // A's view of another installation, by the same info probe discovery sends.
    Device discover(ServicesHarness& from, ServicesHarness& to) {
        const auto device =
            runTask(from.services->apiClient().probeInfo(false, QStringLiteral("127.0.0.1"), to.port));
        if (!device) {
            throw std::runtime_error("the peer did not answer its info probe");
        }
        return *device;
    }

    // `from` asks `to` to pair; `to`'s user answers once the request waits.
    PairingResult pair(ServicesHarness& from, ServicesHarness& to, bool approve) {
        const Device target = discover(from, to);
        auto pairing = from.services->commands().pairWithDevice(target);
        const bool waiting = runLoopUntil([&] {
            const auto& state = to.services->server().serverState();
            return state && state->pairResponseHandler.has_value();
        });
        if (!waiting) {
            throw std::runtime_error("the pairing request never reached the peer's user");
        }
        runTask(to.services->answerPendingPairing(approve));
        return runTask(std::move(pairing));
    }

    ServicesHarness a{true, QStringLiteral("laptop")};
    ServicesHarness b{true, QStringLiteral("desk")};
};

TEST_F(TwoInstallationsTest, PairingStoresCrossedIdentifiersAndEveryActionIsCarriedOut) {
    ASSERT_EQ(pair(a, b, true), PairingResult::paired);
    const auto bAtA = favoriteWith(a, fingerprintOf(b));
    const auto aAtB = favoriteWith(b, fingerprintOf(a));
    ASSERT_TRUE(bAtA && aAtB);
    // Each side keeps its own identifier for the other and sends the other's.
    EXPECT_EQ(bAtA->pairId, aAtB->id);
    EXPECT_EQ(aAtB->pairId, bAtA->id);
    EXPECT_EQ(bAtA->alias, QStringLiteral("desk"));
    EXPECT_EQ(aAtB->alias, QStringLiteral("laptop"));
    EXPECT_EQ(aAtB->port, a.port) << "B can reach A back";
    EXPECT_EQ(aAtB->deviceType, DeviceType::linux)
        << "A describes this build's own platform, as its server does";

    const Device deviceB = discover(a, b);
    struct Step {
        PowerAction action;
        std::optional<std::int64_t> seconds;
        const char* hostMethod;
    };
    const Step steps[] = {
        {PowerAction::lock, {}, "lock"},
        {PowerAction::displayOff, {}, "setDisplayOn"},
        {PowerAction::displayOn, {}, "setDisplayOn"},
        {PowerAction::keepAwake, 600, "keepAwake"},
        {PowerAction::sleep, {}, "sleep"},
        {PowerAction::restart, {}, "restart"},
        {PowerAction::shutdown, {}, "shutdown"},
        {PowerAction::logout, {}, "logout"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(powerActionName(step.action).toStdString());
        b.clock.step(); // past B's one-second power throttle
        const int before = b.host.count(step.hostMethod);
        EXPECT_EQ(runTask(a.services->commands().sendPowerCommand(step.action, deviceB, true, step.seconds)),
                  PowerCommandResult::sent);
        // Going-away actions are answered first and carried out right after.
        EXPECT_TRUE(runLoopUntil([&] { return b.host.count(step.hostMethod) == before + 1; }));
        if (step.action == PowerAction::keepAwake) {
            const auto status = runTask(a.services->commands().fetchKeepAwakeStatus(deviceB));
            ASSERT_TRUE(status.value);
            EXPECT_TRUE(status.value->active);
            ASSERT_TRUE(status.value->until);
            EXPECT_EQ(*status.value->until, b.now.addSecs(600).toUTC());
            b.clock.step();
            EXPECT_EQ(runTask(a.services->commands().stopRemoteKeepAwake(deviceB)),
                      KeepAwakeStopResult::stopped);
            EXPECT_FALSE(runTask(a.services->commands().fetchKeepAwakeStatus(deviceB)).value->active);
        }
    }
    // Before each going-away action B told its peers it is leaving.
    EXPECT_TRUE(logHas(b, QStringLiteral("[UDP] Exit announcement to ")));
    const auto display = runTask(a.services->commands().fetchDisplayStatus(deviceB));
    EXPECT_TRUE(display.answered);
    EXPECT_EQ(display.value, std::optional<bool>(true));

    runTask(a.container->history().drain());
    runTask(b.container->history().drain());
    const auto& sent = a.container->history().state();
    const auto& received = b.container->history().state();
    // Eight actions and the keep-awake stop on each side, newest first.
    ASSERT_EQ(sent.size(), 9);
    ASSERT_EQ(received.size(), 9);
    EXPECT_EQ(sent.front().action, PowerAction::logout);
    EXPECT_EQ(received.front().action, PowerAction::logout);
    for (const auto& entry : sent) {
        EXPECT_EQ(entry.direction, PowerHistoryDirection::outgoing);
        EXPECT_EQ(entry.fingerprint, fingerprintOf(b));
    }
    for (const auto& entry : received) {
        EXPECT_EQ(entry.direction, PowerHistoryDirection::incoming);
        EXPECT_EQ(entry.result, PowerHistoryResult::performed);
        EXPECT_EQ(entry.alias, QStringLiteral("laptop"));
    }
}

TEST_F(TwoInstallationsTest, DeclinedPairingLeavesBothSidesUnpaired) {
    EXPECT_EQ(pair(a, b, false), PairingResult::failed);
    EXPECT_FALSE(favoriteWith(a, fingerprintOf(b)));
    EXPECT_FALSE(favoriteWith(b, fingerprintOf(a)));
}

TEST_F(TwoInstallationsTest, WrongPeersAreRefused) {
    ASSERT_EQ(pair(a, b, true), PairingResult::paired);
    const Device deviceB = discover(a, b);

    // Another installation answers where A expects B: its certificate is not B's, so the
    // command never reaches its host.
    ServicesHarness impostor{true, QStringLiteral("impostor")};
    Device moved = deviceB;
    moved.port = impostor.port;
    EXPECT_THROW(runTask(a.services->commands().sendPowerCommand(PowerAction::lock, moved, true)),
                 PowerRequestError);
    EXPECT_EQ(impostor.host.count("lock"), 0);

    // B forgets A: A's stored identifier is refused as unpaired and B's host stays idle.
    runTask(b.container->favorites().dispatch(RemoveFavoriteAction{fingerprintOf(a)}));
    b.clock.step();
    EXPECT_THROW(runTask(a.services->commands().sendPowerCommand(PowerAction::lock, deviceB, true)),
                 UnpairedDeviceError);
    EXPECT_EQ(b.host.count("lock"), 0);
}

} // namespace
