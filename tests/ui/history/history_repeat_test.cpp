#include "history_fixtures.h"
#include "translations.h"
#include "ui/viewmodels/history/history_repeat.h"

#include <gtest/gtest.h>

namespace tavrimex {
namespace {

using Step = HistoryRepeatStep;
using Dir = PowerHistoryDirection;

enum class Fav { none, paired, pairedNoMac, unpairedWithMac };

Device online() {
    Device d;
    d.ip = QStringLiteral("127.0.0.3");
    d.port = 41285;
    d.fingerprint = QStringLiteral("aa");
    d.alias = QStringLiteral("Alpha");
    return d;
}

HistoryRepeatInputs inputs(Dir direction, PowerAction action, Fav fav, bool isOnline,
                           std::optional<int> seconds = std::nullopt) {
    HistoryRepeatInputs in;
    in.entry =
        test::entry("1", direction == Dir::local ? std::nullopt : std::optional<QString>("aa"), "Alpha");
    in.entry.direction = direction;
    in.entry.action = action;
    in.entry.seconds = seconds;
    in.deviceLabel = QStringLiteral("My Alpha");
    if (fav != Fav::none) {
        FavoriteDevice f = test::favorite("aa", "Alpha", QStringLiteral("My Alpha"));
        if (fav != Fav::pairedNoMac) {
            f.macAddresses = QStringList{QStringLiteral("aa:bb:cc:dd:ee:ff")};
        }
        if (fav == Fav::unpairedWithMac) {
            f.pairId.reset();
        }
        in.favorite = f;
    }
    if (isOnline) {
        in.onlineDevice = online();
    }
    return in;
}

TEST(HistoryRepeat, DispatchByDirectionAndAction) {
    Translations texts;
    struct Case {
        const char* name;
        Dir direction;
        PowerAction action;
        Fav fav;
        bool online;
        std::optional<int> seconds;
        bool confirmations;
        Step step;
        std::optional<int> planSeconds;
        bool question;
        bool goingAway;
        const char* successOrError;
    };
    const Case cases[] = {
        // Outgoing: again to the same paired device, only while it is seen online.
        {"sent lock",
         Dir::outgoing,
         PowerAction::lock,
         Fav::paired,
         true,
         {},
         true,
         Step::sendPowerCommand,
         {},
         false,
         false,
         "Lock command sent to My Alpha"},
        {"sent restart keeps its seconds, never asks", Dir::outgoing, PowerAction::restart, Fav::paired, true,
         30, true, Step::sendPowerCommand, 30, false, false, "Restart command sent to My Alpha"},
        {"sent display on carries no seconds",
         Dir::outgoing,
         PowerAction::displayOn,
         Fav::paired,
         true,
         30,
         false,
         Step::sendPowerCommand,
         {},
         false,
         false,
         "Display on command sent to My Alpha"},
        {"sent keep awake", Dir::outgoing, PowerAction::keepAwake, Fav::paired, true, 600, false,
         Step::sendPowerCommand, 600, false, false, "Keep awake command sent to My Alpha"},
        {"sent keep-awake stop",
         Dir::outgoing,
         PowerAction::keepAwakeStop,
         Fav::paired,
         true,
         {},
         false,
         Step::stopRemoteKeepAwake,
         {},
         false,
         false,
         "Stop keep awake command sent to My Alpha"},
        {"offline device",
         Dir::outgoing,
         PowerAction::sleep,
         Fav::paired,
         false,
         {},
         false,
         Step::refuse,
         {},
         false,
         false,
         "My Alpha is offline"},
        {"no longer paired",
         Dir::outgoing,
         PowerAction::sleep,
         Fav::none,
         true,
         {},
         false,
         Step::refuse,
         {},
         false,
         false,
         "My Alpha is offline"},
        // Wake goes to the stored MAC addresses: offline is fine while paired with one.
        {"wake online",
         Dir::outgoing,
         PowerAction::wake,
         Fav::paired,
         true,
         {},
         false,
         Step::wakeFavorite,
         {},
         false,
         false,
         "Wake signal sent to My Alpha"},
        {"wake offline",
         Dir::outgoing,
         PowerAction::wake,
         Fav::paired,
         false,
         {},
         false,
         Step::wakeFavorite,
         {},
         false,
         false,
         "Wake signal sent to My Alpha"},
        {"wake offline without MAC",
         Dir::outgoing,
         PowerAction::wake,
         Fav::pairedNoMac,
         false,
         {},
         false,
         Step::refuse,
         {},
         false,
         false,
         "My Alpha is offline"},
        {"wake online without MAC reports the controller's error",
         Dir::outgoing,
         PowerAction::wake,
         Fav::pairedNoMac,
         true,
         {},
         false,
         Step::wakeFavorite,
         {},
         false,
         false,
         "Wake signal sent to My Alpha"},
        {"wake offline, pairing not finished",
         Dir::outgoing,
         PowerAction::wake,
         Fav::unpairedWithMac,
         false,
         {},
         false,
         Step::refuse,
         {},
         false,
         false,
         "My Alpha is offline"},
        {"wake of a forgotten device",
         Dir::outgoing,
         PowerAction::wake,
         Fav::none,
         false,
         {},
         false,
         Step::refuse,
         {},
         false,
         false,
         "My Alpha is offline"},
        // Incoming and local: on this computer.
        {"local wake",
         Dir::local,
         PowerAction::wake,
         Fav::none,
         false,
         {},
         true,
         Step::refuse,
         {},
         false,
         false,
         "Unsupported on this device"},
        {"received wake",
         Dir::incoming,
         PowerAction::wake,
         Fav::paired,
         true,
         {},
         true,
         Step::refuse,
         {},
         false,
         false,
         "Unsupported on this device"},
        {"received restart asks first",
         Dir::incoming,
         PowerAction::restart,
         Fav::paired,
         true,
         {},
         true,
         Step::runLocalAction,
         {},
         true,
         true,
         "Restart started on this device"},
        {"local shutdown asks first", Dir::local, PowerAction::shutdown, Fav::none, false, 5, true,
         Step::runLocalAction, 5, true, true, "Shut down started on this device"},
        {"local logout asks first",
         Dir::local,
         PowerAction::logout,
         Fav::none,
         false,
         {},
         true,
         Step::runLocalAction,
         {},
         true,
         true,
         "Log out started on this device"},
        {"local restart, confirmations off",
         Dir::local,
         PowerAction::restart,
         Fav::none,
         false,
         {},
         false,
         Step::runLocalAction,
         {},
         false,
         true,
         "Restart started on this device"},
        {"local sleep never asks",
         Dir::local,
         PowerAction::sleep,
         Fav::none,
         false,
         {},
         true,
         Step::runLocalAction,
         {},
         false,
         true,
         "Sleep started on this device"},
        {"received lock",
         Dir::incoming,
         PowerAction::lock,
         Fav::paired,
         true,
         {},
         true,
         Step::runLocalAction,
         {},
         false,
         false,
         "This device was locked"},
        {"local display off",
         Dir::local,
         PowerAction::displayOff,
         Fav::none,
         false,
         {},
         true,
         Step::runLocalAction,
         {},
         false,
         false,
         "Display turned off"},
        {"local keep awake without seconds",
         Dir::local,
         PowerAction::keepAwake,
         Fav::none,
         false,
         {},
         true,
         Step::startLocalKeepAwake,
         1800,
         false,
         false,
         "Keep awake started"},
        {"received keep awake", Dir::incoming, PowerAction::keepAwake, Fav::paired, true, 7200, true,
         Step::startLocalKeepAwake, 7200, false, false, "Keep awake started"},
        {"local keep-awake stop",
         Dir::local,
         PowerAction::keepAwakeStop,
         Fav::none,
         false,
         {},
         true,
         Step::stopLocalKeepAwake,
         {},
         false,
         false,
         "Keep awake stopped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HistoryRepeatInputs in = inputs(c.direction, c.action, c.fav, c.online, c.seconds);
        const HistoryRepeatPlan plan = planHistoryRepeat(texts, in, c.confirmations);
        EXPECT_EQ(plan.step, c.step);
        EXPECT_EQ(plan.action, c.action);
        EXPECT_EQ(plan.seconds, c.planSeconds);
        EXPECT_EQ(plan.question.has_value(), c.question);
        EXPECT_EQ(plan.prepareGoingAway, c.goingAway);
        const QString expected = QString::fromUtf8(c.successOrError);
        EXPECT_EQ(c.step == Step::refuse ? plan.errorText : plan.successText, expected);
        if (c.step == Step::sendPowerCommand || c.step == Step::stopRemoteKeepAwake) {
            EXPECT_EQ(plan.target, in.onlineDevice);
        }
        if (c.step == Step::wakeFavorite) {
            EXPECT_EQ(plan.favorite, in.favorite);
        }
    }
}

TEST(HistoryRepeat, LocalQuestionIsThePowerPanels) {
    Translations texts;
    const auto question = [&](PowerAction action) {
        return planHistoryRepeat(texts, inputs(Dir::local, action, Fav::none, false), true).question;
    };
    const QString warning = QStringLiteral("This can interrupt current work on the computer.");
    EXPECT_EQ(question(PowerAction::restart), (HistoryRepeatQuestion{"Restart this device?", warning}));
    EXPECT_EQ(question(PowerAction::shutdown), (HistoryRepeatQuestion{"Shut down this device?", warning}));
    EXPECT_EQ(question(PowerAction::logout), (HistoryRepeatQuestion{"Log out from this device?", warning}));
}

TEST(HistoryRepeat, NothingRunningToStopReadsInvalidState) {
    Translations texts;
    for (Dir d : {Dir::local, Dir::outgoing}) {
        const HistoryRepeatPlan plan =
            planHistoryRepeat(texts, inputs(d, PowerAction::keepAwakeStop, Fav::paired, true), false);
        EXPECT_EQ(plan.notDoneText, QStringLiteral("Invalid state"));
    }
}

TEST(HistoryRepeat, LocalRecordIsThisDevicesOwn) {
    Translations texts;
    Device self;
    self.ip = QStringLiteral("127.0.0.1");
    self.deviceType = DeviceType::windows;
    PowerHistoryEntry repeated = test::entry("1", "aa", "Alpha", DeviceType::linux);
    repeated.direction = Dir::incoming;
    repeated.action = PowerAction::keepAwake;
    repeated.statusCode = 200;

    PowerHistoryRecord r = localRepeatRecord(texts, repeated, self, PowerHistoryResult::performed, {}, 1800);
    EXPECT_EQ(r.action, PowerAction::keepAwake);
    EXPECT_EQ(r.direction, Dir::local);
    EXPECT_EQ(r.result, PowerHistoryResult::performed);
    EXPECT_EQ(r.alias, QStringLiteral("This Device"));
    EXPECT_EQ(r.deviceType, DeviceType::windows);
    EXPECT_EQ(r.ip, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(r.seconds, 1800);
    EXPECT_EQ(r.fingerprint, std::nullopt);
    EXPECT_EQ(r.statusCode, std::nullopt);

    repeated.seconds = 90;
    r = localRepeatRecord(texts, repeated, self, PowerHistoryResult::ignored,
                          QStringLiteral("invalid-state"));
    EXPECT_EQ(r.seconds, 90) << "the entry's seconds when none are given";
    EXPECT_EQ(r.reason, QStringLiteral("invalid-state"));
    EXPECT_EQ(r.result, PowerHistoryResult::ignored);
}

} // namespace
} // namespace tavrimex
