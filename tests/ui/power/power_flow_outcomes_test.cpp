#include "power_test_support.h"
#include "translations.h"
#include "ui/power/power_flow_outcomes.h"

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace tavrimex::test;

TEST(PowerFlowOutcomesTest, OutcomeTable) {
    using O = FlowOutcome;
    using H = FlowHistory;
    struct Case {
        const char* name;
        FlowOutcome outcome;
        bool isThisDevice;
        FlowEffects effects;
    };
    const std::vector<Case> cases = {
        {"success, this computer", O::success, true, {true, FlowToastKind::info, H::localPerformed, false}},
        {"success, peer or wake", O::success, false, {true, FlowToastKind::info, H::none, false}},
        {"keep-awake stop, nothing active, this computer",
         O::nothingToStop,
         true,
         {true, FlowToastKind::error, H::localIgnoredInvalidState, false}},
        {"keep-awake stop, nothing active, peer",
         O::nothingToStop,
         false,
         {true, FlowToastKind::error, H::none, false}},
        {"failure, this computer",
         O::failure,
         true,
         {true, FlowToastKind::error, H::localFailedRequest, false}},
        {"failure, peer", O::failure, false, {true, FlowToastKind::error, H::none, false}},
        {"peer answered 401", O::peerUnpaired, false, {true, FlowToastKind::error, H::none, true}},
        {"declined", O::declined, false, {false, FlowToastKind::none, H::none, false}},
        {"declined on this computer", O::declined, true, {false, FlowToastKind::none, H::none, false}},
        {"no longer possible", O::noLongerPossible, false, {false, FlowToastKind::none, H::none, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(flowEffects(c.outcome, c.isThisDevice), c.effects) << c.name;
    }
}

TEST(PowerFlowOutcomesTest, ToastTexts) {
    const Translations en;
    struct Case {
        FlowToast toast;
        FlowToastKind kind;
        const char* text;
    };
    FavoriteDevice renamed = favoriteOf(QStringLiteral("Box"), DeviceType::windows, QStringLiteral("f"));
    renamed.editedAlias = QStringLiteral("Den PC");
    const std::vector<Case> cases = {
        {successToast(PowerAction::restart, false, QStringLiteral("Den PC")), FlowToastKind::info,
         "Restart command sent to Den PC"},
        {successToast(PowerAction::keepAwakeStop, false, QStringLiteral("Den PC")), FlowToastKind::info,
         "Stop keep awake command sent to Den PC"},
        {successToast(PowerAction::shutdown, true, QStringLiteral("This Device")), FlowToastKind::info,
         "Shut down started on this device"},
        {successToast(PowerAction::keepAwake, true, QStringLiteral("This Device")), FlowToastKind::info,
         "Keep awake started"},
        {successToast(PowerAction::displayOff, true, QStringLiteral("This Device")), FlowToastKind::info,
         "Display turned off"},
        {successToast(PowerAction::wake, true, QStringLiteral("This Device")), FlowToastKind::info,
         "Wake signal sent to This Device"},
        {nothingToStopToast(), FlowToastKind::error, "Invalid state"},
        {failureToast(false, QStringLiteral("Den PC"), QStringLiteral("[500] Sleep failed")),
         FlowToastKind::error, "Den PC: [500] Sleep failed"},
        // An error text is shown as it is, never read for placeholders.
        {failureToast(true, QStringLiteral("This Device"), QStringLiteral("host {device} refused")),
         FlowToastKind::error, "host {device} refused"},
        {unpairedToast(renamed), FlowToastKind::error, "Den PC: Unpaired devices"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.toast.kind, c.kind) << c.text;
        EXPECT_EQ(c.toast.text(en), QString::fromUtf8(c.text));
    }
}

TEST(PowerFlowOutcomesTest, Confirmation) {
    const Translations en;
    for (PowerAction a : kAllPowerActions) {
        const bool asks = a == PowerAction::restart || a == PowerAction::shutdown || a == PowerAction::logout;
        EXPECT_EQ(needsConfirmation(a, true), asks) << powerActionName(a).toStdString();
        EXPECT_FALSE(needsConfirmation(a, false)) << powerActionName(a).toStdString();
    }
    EXPECT_EQ(confirmPowerActionText(PowerAction::logout, QStringLiteral("Den"), true, en),
              QStringLiteral("Log out from Den?"));
    EXPECT_EQ(confirmPowerActionText(PowerAction::shutdown, QStringLiteral("x"), false, en),
              QStringLiteral("Shut down this device?"));
    EXPECT_EQ(confirmPowerActionText(PowerAction::sleep, QStringLiteral("Den"), true, en),
              QStringLiteral("Sleep"));
}

TEST(PowerFlowOutcomesTest, KeepAwakeAndDisplayDecisions) {
    const RemoteKeepAwakeStatus active{true, std::nullopt};
    const RemoteKeepAwakeStatus idle{false, std::nullopt};
    EXPECT_EQ(keepAwakeTapDecision(active, false), KeepAwakeTap::stop);
    EXPECT_EQ(keepAwakeTapDecision(idle, true), KeepAwakeTap::askDuration);
    // The status query failed: the last known state decides.
    EXPECT_EQ(keepAwakeTapDecision(std::nullopt, true), KeepAwakeTap::stop);
    EXPECT_EQ(keepAwakeTapDecision(std::nullopt, false), KeepAwakeTap::askDuration);

    EXPECT_EQ(displayToggleFor(std::nullopt), (DisplayToggle{false, PowerAction::displayOff}));
    EXPECT_EQ(displayToggleFor(true), (DisplayToggle{false, PowerAction::displayOff}));
    EXPECT_EQ(displayToggleFor(false), (DisplayToggle{true, PowerAction::displayOn}));
}

TEST(PowerFlowOutcomesTest, LocalGoingAwayActionsEndKeepAwakeAndAnnounceBeforeTheHostActs) {
    using S = LocalStep;
    const std::vector<LocalStep> goingAway = {S::stopKeepAwake, S::announceExit, S::execute, S::record};
    const std::vector<LocalStep> plain = {S::execute, S::record};
    for (PowerAction a : kAllPowerActions) {
        EXPECT_EQ(localActionSteps(a), isGoingAway(a) ? goingAway : plain)
            << powerActionName(a).toStdString();
    }
    EXPECT_EQ(localActionSteps(PowerAction::shutdown), goingAway);
    EXPECT_EQ(localActionSteps(PowerAction::lock), plain);
}
