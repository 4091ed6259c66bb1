/*
 * Checks the decisions the power flow relies on as plain functions, without a sheet, backend or
 * coroutine: toast kind and text, whether and how to ask first, what a keep-awake or display tap
 * means, and the order of local steps. Most checks are tables or loops over kAllPowerActions, so
 * each rule is stated for the actions that follow it and for those that do not. The tests share no
 * state.
 */
#include "power_test_support.h"
#include "translations.h"
#include "ui/power/power_flow_outcomes.h"

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace tavrimex::test;

TEST(PowerFlowOutcomesTest, ToastTexts) {
    const Translations en;
    // A toast holds no finished text: it is rendered below by passing the translations to text(),
    // so each row checks the kind and the rendering separately.
    struct Case {
        FlowToast toast;
        FlowToastKind kind;
        const char* text;
    };
    // The two names differ on purpose: the unpaired toast must use the edited alias "Den PC" and
    // not the original "Box".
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
        // The expected text is printed on failure because the rows have no name of their own.
        EXPECT_EQ(c.toast.kind, c.kind) << c.text;
        EXPECT_EQ(c.toast.text(en), QString::fromUtf8(c.text));
    }
}

TEST(PowerFlowOutcomesTest, Confirmation) {
    const Translations en;
    // Going through all actions also proves the negative: the rest never ask, and with the setting
    // off not even restart, shutdown or logout does.
    for (PowerAction a : kAllPowerActions) {
        const bool asks = a == PowerAction::restart || a == PowerAction::shutdown || a == PowerAction::logout;
        EXPECT_EQ(needsConfirmation(a, true), asks) << powerActionName(a).toStdString();
        EXPECT_FALSE(needsConfirmation(a, false)) << powerActionName(a).toStdString();
    }
    EXPECT_EQ(confirmPowerActionText(PowerAction::logout, QStringLiteral("Den"), true, en),
              QStringLiteral("Log out from Den?"));
    // With the third argument false the question speaks of "this device" and the name is ignored;
    // "x" must not appear in the text.
    EXPECT_EQ(confirmPowerActionText(PowerAction::shutdown, QStringLiteral("x"), false, en),
              QStringLiteral("Shut down this device?"));
    // Sleep has no question of its own, so the result is just its label.
    EXPECT_EQ(confirmPowerActionText(PowerAction::sleep, QStringLiteral("Den"), true, en),
              QStringLiteral("Sleep"));
}

TEST(PowerFlowOutcomesTest, KeepAwakeAndDisplayDecisions) {
    const RemoteKeepAwakeStatus active{true, std::nullopt};
    const RemoteKeepAwakeStatus idle{false, std::nullopt};
    // The first argument is the fresh answer and the second the last known state. They disagree in
    // both of these lines, and the fresh answer wins.
    EXPECT_EQ(keepAwakeTapDecision(active, false), KeepAwakeTap::stop);
    EXPECT_EQ(keepAwakeTapDecision(idle, true), KeepAwakeTap::askDuration);
    // The status query failed: the last known state decides.
    EXPECT_EQ(keepAwakeTapDecision(std::nullopt, true), KeepAwakeTap::stop);
    EXPECT_EQ(keepAwakeTapDecision(std::nullopt, false), KeepAwakeTap::askDuration);

    // An unknown display counts as on, so the first tap switches it off. The extra parentheses are
    // needed because the macro would otherwise split its arguments at the comma inside the braces.
    EXPECT_EQ(displayToggleFor(std::nullopt), (DisplayToggle{false, PowerAction::displayOff}));
    EXPECT_EQ(displayToggleFor(true), (DisplayToggle{false, PowerAction::displayOff}));
    EXPECT_EQ(displayToggleFor(false), (DisplayToggle{true, PowerAction::displayOn}));
}

// Sleep, restart, shut down and log out take the machine or the session away: keep-awake
// ends and the exit is announced before the host acts, so neither is lost. The rest only
// run and are recorded.
TEST(PowerFlowOutcomesTest, LocalGoingAwayActionsEndKeepAwakeAndAnnounceBeforeTheHostActs) {
    using S = LocalStep;
    using A = PowerAction;
    // The vectors are compared element by element, so the order counts: recording comes last,
    // after the host has acted.
    const std::vector<LocalStep> goingAway = {S::stopKeepAwake, S::announceExit, S::execute, S::record};
    const std::vector<LocalStep> plain = {S::execute, S::record};
    // Rows refer to the two vectors above without copying them, so those must be declared first
    // and outlive the table.
    const struct {
        PowerAction action;
        const std::vector<LocalStep>& steps;
    } rows[] = {
        {A::wake, plain},       {A::sleep, goingAway},     {A::lock, plain},         {A::displayOn, plain},
        {A::displayOff, plain}, {A::restart, goingAway},   {A::shutdown, goingAway}, {A::logout, goingAway},
        {A::keepAwake, plain},  {A::keepAwakeStop, plain},
    };
    // Adding an action to kAllPowerActions stops the build until a row is added here, which forces
    // a decision on whether the new action takes the machine or session away.
    static_assert(std::size(rows) == kAllPowerActions.size());
    for (const auto& row : rows) {
        EXPECT_EQ(localActionSteps(row.action), row.steps) << powerActionName(row.action).toStdString();
    }
}
