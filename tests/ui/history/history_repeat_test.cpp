/*
 * Checks the decision part of a repeat without running anything: planHistoryRepeat turns an entry,
 * its favourite and the online device into a plan, and localRepeatRecord builds the entry written
 * after a local run. Table rows pair inputs with the expected step, seconds, question and texts.
 * The second test covers whose identity and which seconds a new record takes. Both are called as
 * plain functions, so no backend or event loop is needed.
 */
#include "history_fixtures.h"
#include "translations.h"
#include "ui/history/history_repeat.h"

#include <gtest/gtest.h>

namespace tavrimex {
namespace {

using Step = HistoryRepeatStep;
using Dir = PowerHistoryDirection;

// The two partial states separate the conditions for an offline wake: pairedNoMac has a pair id
// but no MAC address, unpairedWithMac the reverse. Each must be refused while the device is
// offline.
enum class Fav { none, paired, pairedNoMac, unpairedWithMac };

// Carries the fingerprint "aa" used for the entry and the favourite, so that all three stand for
// one device.
Device online() {
    Device d;
    d.ip = QStringLiteral("127.0.0.3");
    d.port = 41285;
    d.fingerprint = QStringLiteral("aa");
    d.alias = QStringLiteral("Alpha");
    return d;
}

// Builds the inputs of one row. The favourite and the online device are independent of each other,
// so a row can describe a device that is online but no longer paired, or paired but offline.
HistoryRepeatInputs inputs(Dir direction, PowerAction action, Fav fav, bool isOnline,
                           std::optional<int> seconds = std::nullopt) {
    HistoryRepeatInputs in;
    in.entry =
        test::entry("1", direction == Dir::local ? std::nullopt : std::optional<QString>("aa"), "Alpha");
    // Set after test::entry(), which can derive just local or outgoing from the fingerprint;
    // incoming rows depend on this line.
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
            // test::favorite() always fills in a pair id, so the unfinished pairing is made by
            // removing it again.
            f.pairId.reset();
        }
        in.favorite = f;
    }
    if (isOnline) {
        in.onlineDevice = online();
    }
    return in;
}

// Every row goes through the same checks, and which of the plan's fields are compared depends on
// the expected step. Rows name just what differs from the defaults below.
TEST(HistoryRepeat, DispatchByDirectionAndAction) {
    Translations texts;
    // Also expected for a device that is online but has no favourite, so this text does not by
    // itself mean that the device was unreachable.
    const char* kOffline = "My Alpha is offline";
    const char* kAskRestart = "Restart this device?";
    struct Case {
        const char* name;
        Dir direction;
        PowerAction action;
        // Paired and online are the defaults, so rows for local entries that should have no peer
        // must switch both off.
        Fav fav = Fav::paired;
        bool online = true;
        std::optional<int> seconds = std::nullopt;
        bool confirmations = false;
        // A row that names no step expects a refusal, and its successOrError is then compared with
        // the plan's error text.
        Step step = Step::refuse;
        // Kept apart from the entry's seconds because the plan may drop or supply them: display on
        // with 30 expects none, restart with 30 keeps 30, and a local keep-awake without any
        // expects 1800.
        std::optional<int> planSeconds = std::nullopt;
        // The question's title; none asked when empty.
        const char* question = "";
        // Expected for local restart, shutdown, logout and sleep. It does not follow from the
        // question: sleep never asks, and a restart with confirmations off does not either, yet
        // both need the preparation.
        bool goingAway = false;
        // One field serves both outcomes, since a plan is checked for either its success text or
        // its error text, never both.
        const char* successOrError = "";
        // The text for a stop that finds nothing running. Rows that leave it empty require the
        // plan's text to be empty as well.
        const char* notDone = "";
    };
    using A = PowerAction;
    // clang-format off
    const Case cases[] = {
        // Outgoing: again to the same paired device, only while it is seen online.
        {.name = "sent lock", .direction = Dir::outgoing, .action = A::lock, .step = Step::sendPowerCommand,
         .successOrError = "Lock command sent to My Alpha"},
        {.name = "sent restart keeps its seconds, never asks", .direction = Dir::outgoing, .action = A::restart,
         .seconds = 30, .confirmations = true, .step = Step::sendPowerCommand, .planSeconds = 30,
         .successOrError = "Restart command sent to My Alpha"},
        {.name = "sent display on carries no seconds", .direction = Dir::outgoing, .action = A::displayOn,
         .seconds = 30, .step = Step::sendPowerCommand, .successOrError = "Display on command sent to My Alpha"},
        {.name = "sent keep awake", .direction = Dir::outgoing, .action = A::keepAwake, .seconds = 600,
         .step = Step::sendPowerCommand, .planSeconds = 600, .successOrError = "Keep awake command sent to My Alpha"},
        {.name = "sent keep-awake stop", .direction = Dir::outgoing, .action = A::keepAwakeStop,
         .step = Step::stopRemoteKeepAwake, .successOrError = "Stop keep awake command sent to My Alpha",
         .notDone = "Invalid state"},
        {.name = "offline device", .direction = Dir::outgoing, .action = A::sleep, .online = false,
         .successOrError = kOffline},
        {.name = "no longer paired", .direction = Dir::outgoing, .action = A::sleep, .fav = Fav::none,
         .successOrError = kOffline},
        // Wake goes to the stored MAC addresses: offline is fine while paired with one.
        {.name = "wake online", .direction = Dir::outgoing, .action = A::wake, .step = Step::wakeFavorite,
         .successOrError = "Wake signal sent to My Alpha"},
        {.name = "wake offline", .direction = Dir::outgoing, .action = A::wake, .online = false,
         .step = Step::wakeFavorite, .successOrError = "Wake signal sent to My Alpha"},
        {.name = "wake offline without MAC", .direction = Dir::outgoing, .action = A::wake, .fav = Fav::pairedNoMac,
         .online = false, .successOrError = kOffline},
        {.name = "wake online without MAC reports the controller's error", .direction = Dir::outgoing,
         .action = A::wake, .fav = Fav::pairedNoMac, .step = Step::wakeFavorite,
         .successOrError = "Wake signal sent to My Alpha"},
        {.name = "wake offline, pairing not finished", .direction = Dir::outgoing, .action = A::wake,
         .fav = Fav::unpairedWithMac, .online = false, .successOrError = kOffline},
        {.name = "wake of a forgotten device", .direction = Dir::outgoing, .action = A::wake, .fav = Fav::none,
         .online = false, .successOrError = kOffline},
        // Incoming and local: on this computer, with the power panel's question.
        {.name = "local wake", .direction = Dir::local, .action = A::wake, .fav = Fav::none, .online = false,
         .confirmations = true, .successOrError = "Unsupported on this device"},
        {.name = "received wake", .direction = Dir::incoming, .action = A::wake, .confirmations = true,
         .successOrError = "Unsupported on this device"},
        {.name = "received restart asks first", .direction = Dir::incoming, .action = A::restart,
         .confirmations = true, .step = Step::runLocalAction, .question = kAskRestart, .goingAway = true,
         .successOrError = "Restart started on this device"},
        {.name = "local shutdown asks first", .direction = Dir::local, .action = A::shutdown, .fav = Fav::none,
         .online = false, .seconds = 5, .confirmations = true, .step = Step::runLocalAction, .planSeconds = 5,
         .question = "Shut down this device?", .goingAway = true, .successOrError = "Shut down started on this device"},
        {.name = "local logout asks first", .direction = Dir::local, .action = A::logout, .fav = Fav::none,
         .online = false, .confirmations = true, .step = Step::runLocalAction,
         .question = "Log out from this device?", .goingAway = true, .successOrError = "Log out started on this device"},
        {.name = "local restart, confirmations off", .direction = Dir::local, .action = A::restart, .fav = Fav::none,
         .online = false, .step = Step::runLocalAction, .goingAway = true,
         .successOrError = "Restart started on this device"},
        {.name = "local sleep never asks", .direction = Dir::local, .action = A::sleep, .fav = Fav::none,
         .online = false, .confirmations = true, .step = Step::runLocalAction, .goingAway = true,
         .successOrError = "Sleep started on this device"},
        {.name = "received lock", .direction = Dir::incoming, .action = A::lock, .confirmations = true,
         .step = Step::runLocalAction, .successOrError = "This device was locked"},
        {.name = "local display off", .direction = Dir::local, .action = A::displayOff, .fav = Fav::none,
         .online = false, .confirmations = true, .step = Step::runLocalAction,
         .successOrError = "Display turned off"},
        {.name = "local keep awake without seconds", .direction = Dir::local, .action = A::keepAwake,
         .fav = Fav::none, .online = false, .confirmations = true, .step = Step::startLocalKeepAwake,
         .planSeconds = 1800, .successOrError = "Keep awake started"},
        {.name = "received keep awake", .direction = Dir::incoming, .action = A::keepAwake, .seconds = 7200,
         .confirmations = true, .step = Step::startLocalKeepAwake, .planSeconds = 7200,
         .successOrError = "Keep awake started"},
        {.name = "local keep-awake stop", .direction = Dir::local, .action = A::keepAwakeStop, .fav = Fav::none,
         .online = false, .confirmations = true, .step = Step::stopLocalKeepAwake,
         .successOrError = "Keep awake stopped", .notDone = "Invalid state"},
    };
    // clang-format on
    const QString warning = QStringLiteral("This can interrupt current work on the computer.");
    // One warning is shared by all questions, so rows give the title alone. The trace names the
    // row in a failure, and the checks let the later rows run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HistoryRepeatInputs in = inputs(c.direction, c.action, c.fav, c.online, c.seconds);
        const HistoryRepeatPlan plan = planHistoryRepeat(texts, in, c.confirmations);
        EXPECT_EQ(plan.step, c.step);
        // Holds for refusals too: the plan must name the entry's action even when nothing will be
        // run.
        EXPECT_EQ(plan.action, c.action);
        EXPECT_EQ(plan.seconds, c.planSeconds);
        const QString question = QString::fromUtf8(c.question);
        // An empty title means that the plan must hold no question at all, which is stricter than
        // a question with empty text.
        EXPECT_EQ(plan.question, question.isEmpty()
                                     ? std::nullopt
                                     : std::optional(HistoryRepeatQuestion{question, warning}));
        EXPECT_EQ(plan.prepareGoingAway, c.goingAway);
        const QString expected = QString::fromUtf8(c.successOrError);
        // Picks the field by the expected step, not the actual one. With a wrong step this check
        // may fail as well, so read the step's failure first.
        EXPECT_EQ(c.step == Step::refuse ? plan.errorText : plan.successText, expected);
        EXPECT_EQ(plan.notDoneText, QString::fromUtf8(c.notDone));
        // These two steps go to the peer, so the plan must carry the device as currently seen
        // online, not an address from the old entry, along with the text for a peer that turns out
        // to be unpaired.
        if (c.step == Step::sendPowerCommand || c.step == Step::stopRemoteKeepAwake) {
            EXPECT_EQ(plan.target, in.onlineDevice);
            EXPECT_EQ(plan.notPairedText, QStringLiteral("Devices are not paired"));
        }
        // A wake needs the stored favourite instead of an online device, which is why it can be
        // planned while the peer is offline.
        if (c.step == Step::wakeFavorite) {
            EXPECT_EQ(plan.favorite, in.favorite);
        }
    }
}

// The repeated entry and this device are given different types, and the entry also has a
// fingerprint and a status code, so a value copied from the wrong side shows up.
TEST(HistoryRepeat, LocalRecordIsThisDevicesOwn) {
    Translations texts;
    Device self;
    self.ip = QStringLiteral("127.0.0.1");
    self.deviceType = DeviceType::windows;
    PowerHistoryEntry repeated = test::entry("1", "aa", "Alpha", DeviceType::linux);
    repeated.direction = Dir::incoming;
    repeated.action = PowerAction::keepAwake;
    // Belongs to the original exchange with the peer; the new record must come out without it.
    repeated.statusCode = 200;

    // The entry has no seconds here, so the 1800 in the record can come from the argument alone.
    PowerHistoryEntry r = localRepeatRecord(texts, repeated, self, PowerHistoryResult::performed, {}, 1800);
    EXPECT_EQ(r.action, PowerAction::keepAwake);
    EXPECT_EQ(r.direction, Dir::local);
    EXPECT_EQ(r.result, PowerHistoryResult::performed);
    EXPECT_EQ(r.alias, QStringLiteral("This Device"));
    EXPECT_EQ(r.deviceType, DeviceType::windows);
    EXPECT_EQ(r.ip, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(r.seconds, 1800);
    EXPECT_EQ(r.fingerprint, std::nullopt);
    EXPECT_EQ(r.statusCode, std::nullopt);

    // The second call passes no seconds, so the record must fall back to the entry's 90. It also
    // passes a reason, which must appear unchanged beside the ignored result.
    repeated.seconds = 90;
    r = localRepeatRecord(texts, repeated, self, PowerHistoryResult::ignored,
                          QStringLiteral("invalid-state"));
    EXPECT_EQ(r.seconds, 90) << "the entry's seconds when none are given";
    EXPECT_EQ(r.reason, QStringLiteral("invalid-state"));
    EXPECT_EQ(r.result, PowerHistoryResult::ignored);
}

} // namespace
} // namespace tavrimex
