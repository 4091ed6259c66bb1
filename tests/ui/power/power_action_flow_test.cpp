/*
 * Runs single taps on the power sheet through a real PowerActionFlow and a real
 * PowerPanelViewModel, with the backends, dialogs, toasts and delay replaced by fakes. The fakes
 * append to one Script log and take their canned answers from the same Script, so a test compares
 * both the outcome and the exact order of effects. The main test is a table: run() refills the
 * sources, builds a sheet for the row's target and waits for the flow, then the outcome alone
 * predicts which side effects must be in the log. Fakes and callbacks hold the Script by
 * reference, so it must outlive the run. The last test wires the same pieces by hand because it
 * destroys the sheet during the send.
 */
#include "async_test.h"
#include "network/commands/power_command_errors.h"
#include "network/power/keep_awake_notifier.h"
#include "power_test_support.h"
#include "translations.h"
#include "ui/power/power_action_flow.h"
#include "ui/power/power_flow_command_ports.h"
#include "ui/power/power_panel_query_ports.h"
#include "ui/power/power_panel_view_model.h"
#include "ui/power/power_tab_rows.h"
#include "ui/shared/power_sources.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using namespace tavrimex;
using namespace tavrimex::test;
using namespace std::chrono_literals;

namespace {

// A missing value prints as "-" so that it stays distinct from a real zero, which prints as "0".
QString optionalText(const std::optional<int>& v) {
    return v ? QString::number(*v) : QStringLiteral("-");
}

// The switch has no default, so a compiler can warn when a result is added without a name here.
// The empty string is reached only by a value outside the named ones.
QString resultName(PowerHistoryResult r) {
    switch (r) {
    case PowerHistoryResult::performed:
        return QStringLiteral("performed");
    case PowerHistoryResult::ignored:
        return QStringLiteral("ignored");
    case PowerHistoryResult::failed:
        return QStringLiteral("failed");
    }
    return {};
}

// Everything the flow does, in the order it does it: backend calls, questions, the sheet
// closing, toasts and waits all go into one log, so the tests read the binding order.
struct Script {
    // Order matters as much as content: the table test joins this list line by line and compares
    // it with the expected one.
    QStringList log;
    // Peer commands.
    PowerSendResult sendResult = PowerSendResult::sent;
    // Called, if set, after the send has been logged and before its result is returned. It need
    // not throw: one test uses it to delete the sheet in the middle of a send.
    std::function<void()> sendThrows;
    // Read only when a peer's keep-awake is stopped; nothingToStop makes the flow report that
    // outcome instead of success.
    KeepAwakeStopResult remoteStop = KeepAwakeStopResult::stopped;
    // This computer.
    bool localKeepAwakeWasActive = true;
    // Runs after the "execute" line is logged, so a failing host action still shows that it was
    // attempted.
    std::function<void()> executeThrows;
    // Screens.
    std::optional<bool> confirmAnswer = true;
    // Runs after the question is logged and before the answer is returned, which lets a case
    // change the sources while the flow is waiting for the user.
    std::function<void()> whileConfirming;
    // Empty means the duration dialog was cancelled, and that is the default. A case that expects
    // keep-awake to start must set it, for example to 7200 for 2 hours.
    std::optional<std::int64_t> keepAwakeChoice;
    // The peer's keep-awake state as its status query answers (unanswered: none).
    PeerQueryResult<RemoteKeepAwakeStatus> peerKeepAwake{RemoteKeepAwakeStatus{false, std::nullopt}, true};
};

// Stands in for the commands the flow can issue. Each override writes its log line before anything
// scripted happens, so a call that then fails is still visible in the expected log.
class FakeFlowBackend : public PowerFlowCommandPorts {
public:
    // Keeps a reference and no copy: lines logged here must land in the caller's Script, which
    // therefore has to live longer than this object.
    explicit FakeFlowBackend(Script& s) : m_s(s) {}

    // The fingerprint in the log shows which identity the flow addressed. The favourite has "ab12"
    // and the nearby device "AB12", so an expected "send lock to ab12" proves that the favourite's
    // spelling was used.
    QCoro::Task<PowerSendResult> sendPowerCommand(PowerAction action, Device device, bool confirmed,
                                                  std::optional<std::int64_t> seconds) override {
        // The two texts go into one arg() call, which fills both places at once, so a marker
        // inside the first text would not be replaced by the second. The int cast makes the flag
        // print as 0 or 1.
        m_s.log << QStringLiteral("send %1 to %2 confirmed=%3 seconds=%4")
                       .arg(powerActionName(action), device.fingerprint)
                       .arg(int(confirmed))
                       .arg(seconds ? QString::number(*seconds) : QStringLiteral("-"));
        // An exception raised here is kept by the coroutine and rethrown where the flow awaits it,
        // just as a real request failure would arrive.
        if (m_s.sendThrows) {
            m_s.sendThrows();
        }
        co_return m_s.sendResult;
    }
    QCoro::Task<KeepAwakeStopResult> stopRemoteKeepAwake(Device device) override {
        m_s.log << QStringLiteral("stopRemoteKeepAwake ") + device.fingerprint;
        co_return m_s.remoteStop;
    }
    QCoro::Task<> wakeFavorite(FavoriteDevice favorite) override {
        m_s.log << QStringLiteral("wake ") + favorite.displayName();
        co_return;
    }
    QCoro::Task<> pairWithDevice(Device device) override {
        m_s.log << QStringLiteral("pair ") + device.ip;
        co_return;
    }
    QCoro::Task<> startKeepAwake(std::int64_t seconds) override {
        m_s.log << QStringLiteral("startKeepAwake %1").arg(seconds);
        co_return;
    }
    // The returned flag tells the flow whether anything was running. False turns the tap into
    // nothingToStop with an "ignored" history line.
    QCoro::Task<bool> stopKeepAwake() override {
        m_s.log << QStringLiteral("stopKeepAwake");
        co_return m_s.localKeepAwakeWasActive;
    }
    // Uses another log prefix than stopKeepAwake, so the logs tell a stop the user tapped from one
    // that precedes a shutdown or sleep.
    QCoro::Task<> stopKeepAwakeBeforePowerAction(PowerAction action) override {
        m_s.log << QStringLiteral("stopKeepAwakeBefore ") + powerActionName(action);
        co_return;
    }
    QCoro::Task<> announceExitBeforePowerAction(PowerAction action) override {
        m_s.log << QStringLiteral("announceExit ") + powerActionName(action);
        co_return;
    }
    // Logging comes first and the scripted failure second, which gives "execute lock" followed by
    // "record lock failed" in the failing case.
    QCoro::Task<> executeLocalPowerAction(PowerAction action) override {
        m_s.log << QStringLiteral("execute ") + powerActionName(action);
        if (m_s.executeThrows) {
            m_s.executeThrows();
        }
        co_return;
    }
    // Local display switching has its own command: the log reads "display on" and has no "execute"
    // line.
    QCoro::Task<> setLocalDisplayPower(bool on) override {
        m_s.log << QStringLiteral("display ") + (on ? QStringLiteral("on") : QStringLiteral("off"));
        co_return;
    }
    // Writes action, result, seconds, reason and device name in a fixed order with "-" for a
    // missing value, as in "record keepAwake performed 7200 - as This Device". The effect checks
    // of the table test search for parts of this format, so a change here must be made there too.
    QCoro::Task<> recordLocalCommand(FavoriteDevice thisDevice, PowerAction action, PowerHistoryResult result,
                                     std::optional<int> seconds, std::optional<QString> reason) override {
        m_s.log << QStringLiteral("record %1 %2 %3 %4 as %5")
                       .arg(powerActionName(action), resultName(result), optionalText(seconds),
                            reason.value_or(QStringLiteral("-")), thisDevice.displayName());
        co_return;
    }

private:
    Script& m_s;
};

// Answers the view model's own queries. Only the keep-awake query is logged; the others stay
// silent, so calling them cannot disturb the exact log comparison.
class FakePanelBackend : public PowerPanelQueryPorts {
public:
    explicit FakePanelBackend(Script& s) : m_s(s) {}
    QCoro::Task<PeerQueryResult<bool>> fetchDisplayStatus(Device) override {
        // A value-initialised result, the same form that the table uses for a keep-awake query
        // that failed.
        co_return PeerQueryResult<bool>{};
    }
    QCoro::Task<PeerQueryResult<RemoteKeepAwakeStatus>> fetchKeepAwakeStatus(Device) override {
        // Logged so that the cases can show the peer being asked for its state before the flow
        // either stops keep-awake or opens the duration dialog.
        m_s.log << QStringLiteral("fetchKeepAwake");
        PeerQueryResult<RemoteKeepAwakeStatus> answer = m_s.peerKeepAwake;
        co_return answer;
    }
    void upsertDevice(const Device&) override {}
    QCoro::Task<bool> recheckDevice(Device) override { co_return true; }
    QCoro::Task<std::optional<bool>> queryDisplayOn() override { co_return std::nullopt; }

private:
    Script& m_s;
};

// Builds the question callback. The lambda is a coroutine and reads its capture from the lambda
// object, so whatever stores it must live until the task has ended. Title and message are taken by
// value and so live in the coroutine itself.
ConfirmDialogFn scriptedConfirm(Script& s) {
    return [&s](QString title, QString message) -> QCoro::Task<std::optional<bool>> {
        s.log << QStringLiteral("confirm ") + title + QStringLiteral(" / ") + message;
        // The hook comes before the answer is read, so it can change the sources, or even the
        // answer, while the question counts as open.
        if (s.whileConfirming) {
            s.whileConfirming();
        }
        co_return s.confirmAnswer;
    };
}

// The kind is captured by value because callers pass a temporary; the Script is captured by
// reference so that the toast lands in the shared log.
ToastFn scriptedToast(Script& s, QString kind) {
    return [&s, kind](QString text) { s.log << kind + QStringLiteral(" toast ") + text; };
}

// Chooses the sheet that run() builds: office with its nearby device, studio without one, or the
// computer the app runs on.
enum class Target { peer, offlinePeer, thisComputer };
// Chooses the entry point of the flow: action calls sendPowerAction, display calls toggleDisplay.
enum class Tap { action, display };

// One row of the table. Rows use designated initialisers, which must follow the declaration order,
// so moving a field here breaks rows that name it.
struct Case {
    const char* name;
    Target target;
    Tap tap;
    // Passed on only for Tap::action. For a display tap the flow picks the action from the sheet's
    // display state, and this field merely tells the reader which one to expect.
    PowerAction action;
    // May be empty. run() calls it after filling the sources and before building the sheet, so it
    // can override the Script's defaults.
    std::function<void(Script&)> setup;
    // Before the tap: the sheet's last known state.
    std::optional<bool> displayState;
    // Sets keep-awake as active in two places: in the sources for this computer and in the status
    // held by the sheet. Both end 600 seconds after now.
    bool panelSawKeepAwake = false;
    bool confirmSetting = true;
    FlowOutcome outcome;
    QStringList log;
};

// Holds the devices and sources that run() works on. The table test uses one fixture object for
// all its rows, so whatever a row changes in the sources stays until the next run() overwrites it.
class PowerActionFlowTest : public ::testing::Test {
protected:
    PowerActionFlowTest() {
        office = favoriteOf(QStringLiteral("Office"), DeviceType::windows, QStringLiteral("ab12"));
        office.macAddresses = QStringList{QStringLiteral("aa:bb:cc:dd:ee:ff")};
        // Studio has a MAC address but is never put on the nearby list, which makes it the offline
        // favourite that can be woken.
        studio = favoriteOf(QStringLiteral("Studio"), DeviceType::mac, QStringLiteral("cd34"));
        studio.macAddresses = QStringList{QStringLiteral("aa:bb:cc:dd:ee:01")};
        // The registry lists the office computer's fingerprint in capitals.
        officeOnline = deviceOf(QStringLiteral("Office"), DeviceType::windows, QStringLiteral("AB12"),
                                QStringLiteral("127.0.0.5"));
        me = deviceOf(QStringLiteral("me"), DeviceType::linux, QStringLiteral("own"),
                      QStringLiteral("127.0.0.1"));
    }

    // Builds everything anew for one row except the sources, performs the tap and returns the
    // finished outcome. The effects are left in the Script for the caller to compare.
    FlowOutcome run(const Case& c, Script& s) {
        // All sources are set again on each call because rows share them. For example, one row
        // empties the nearby list during its question, and the next row needs the office computer
        // back.
        sources.setFavorites({office, studio});
        sources.setNearby({officeOnline}, false);
        sources.setSettings(0, false, c.confirmSetting);
        // Left at its defaults when the row has no active keep-awake, so that setting it below
        // clears the state of an earlier row.
        KeepAwakeState keepAwake;
        if (c.panelSawKeepAwake) {
            keepAwake.startedAt = now.addSecs(-60);
            keepAwake.endsAt = now.addSecs(600);
        }
        sources.setKeepAwake(keepAwake);
        if (c.setup) {
            c.setup(s);
        }
        // Shared ownership: the ports given to the flow keep the backend alive together with this
        // local pointer.
        auto flowBackend = std::make_shared<FakeFlowBackend>(s);
        // The sheet's ports hold only a raw pointer to this object. It is declared before the
        // sheet and so is destroyed after it.
        FakePanelBackend panelBackend(s);

        PowerPanelPorts ctx;
        ctx.sources = &sources;
        ctx.queries = &panelBackend;
        // The return type has to be written out. With a deduced one the lambda would return a copy
        // of the translations and not a reference to the fixture's member.
        ctx.texts = [this]() -> const Translations& { return english; };
        // A fixed clock keeps the remaining keep-awake time the same however long a case takes.
        ctx.clock = [this] { return now; };
        // Far longer than a case runs, so no periodic tick gets in between the logged steps.
        ctx.tickInterval = std::chrono::hours(1);
        std::unique_ptr<PowerPanelViewModel> panel;
        switch (c.target) {
        case Target::peer:
            panel = std::make_unique<PowerPanelViewModel>(ctx, office, officeOnline, false);
            break;
        case Target::offlinePeer:
            // No nearby device is given, so the sheet has only the favourite, and the wake case
            // must work from that alone.
            panel = std::make_unique<PowerPanelViewModel>(ctx, studio, std::nullopt, false);
            break;
        case Target::thisComputer:
            panel = std::make_unique<PowerPanelViewModel>(
                ctx, thisComputerFavorite(me, QStringLiteral("This Device")), me, true);
            break;
        }
        // An empty value leaves the sheet's display state unknown, which is a case of its own: the
        // tap then switches the display off.
        if (c.displayState) {
            panel->setDisplayState(c.displayState);
        }
        // Gives the sheet its last known status. When the peer's query fails, this is what makes
        // the tap a stop and not a start.
        if (c.panelSawKeepAwake) {
            panel->setKeepAwakeStatus(RemoteKeepAwakeStatus{true, now.addSecs(600)});
        }
        // A signal connected to a plain lambda calls it directly at the emit, so "close sheet"
        // appears in the log exactly where the flow asked for it, before the toast.
        QObject::connect(panel.get(), &PowerPanelViewModel::closeRequested, [&s] { s.log << "close sheet"; });

        PowerActionFlowPorts env;
        env.commands = flowBackend;
        env.confirm = scriptedConfirm(s);
        env.infoToast = scriptedToast(s, QStringLiteral("info"));
        env.errorToast = scriptedToast(s, QStringLiteral("error"));
        env.texts = [this]() -> const Translations& { return english; };
        // An unset choice is returned as it is and stands for a cancelled dialog, which the flow
        // reports as declined.
        env.askKeepAwakeSeconds = [&s]() -> QCoro::Task<std::optional<std::int64_t>> {
            s.log << "ask duration";
            std::optional<std::int64_t> choice = s.keepAwakeChoice;
            co_return choice;
        };
        // Records the requested delay and returns at once, so the 2 second wait before pairing is
        // checked without slowing the test.
        env.delay = [&s](std::chrono::milliseconds delay) -> QCoro::Task<> {
            s.log << QStringLiteral("wait %1 ms").arg(delay.count());
            co_return;
        };
        // The flow gets a guarded pointer, which turns null if the sheet is deleted while a
        // command is running.
        QPointer<PowerPanelViewModel> shown(panel.get());
        // The flow, its ports and the sheet are locals, so the task has to finish inside this
        // function; runTask returns only once it has the outcome.
        const PowerActionFlow flow(env);
        return c.tap == Tap::display ? runTask(flow.toggleDisplay(shown))
                                     : runTask(flow.sendPowerAction(shown, c.action));
    }

    Translations english;
    PowerSources sources;
    // Read once per fixture, so the clock, the start and the end times of a row all refer to the
    // same instant.
    QDateTime now = QDateTime::currentDateTimeUtc();
    FavoriteDevice office;
    FavoriteDevice studio;
    Device officeOnline;
    Device me;
};

// Shared by the accepted, declined and dismissed restart rows; the part before " / " is the
// dialog's title and the rest its message.
const QString kRestartQuestion =
    QStringLiteral("confirm Restart Office? / This can interrupt current work on the computer.");

TEST_F(PowerActionFlowTest, OutcomesOfEveryTap) {
    using O = FlowOutcome;
    using A = PowerAction;
    // The peer leaves the nearby list while the question is open.
    const auto goesOfflineWhileConfirming = [this](Script& script) {
        // Empties the nearby list from inside the question. The flow has to look at the device
        // again after a yes, or it would send a logout to a peer that is gone.
        script.whileConfirming = [this] { sources.setNearby({}, false); };
    };
    // Fields a row leaves out keep the defaults of Case: no setup, unknown display state, no
    // keep-awake seen and confirmations on. Logs list every effect, so an extra call fails a row
    // just as a missing one does.
    const std::vector<Case> cases = {
        {.name = "peer lock is sent unconfirmed to the favourite's fingerprint",
         .target = Target::peer,
         .tap = Tap::action,
         .action = A::lock,
         .outcome = O::success,
         .log = {"send lock to ab12 confirmed=0 seconds=-", "close sheet",
                 "info toast Lock command sent to Office"}},
        {.name = "peer restart asks first and is sent confirmed",
         .target = Target::peer,
         .tap = Tap::action,
         .action = A::restart,
         .outcome = O::success,
         .log = {kRestartQuestion, "send restart to ab12 confirmed=1 seconds=-", "close sheet",
                 "info toast Restart command sent to Office"}},
        {.name = "peer restart declined leaves the sheet open",
         .target = Target::peer,
         .tap = Tap::action,
         .action = A::restart,
         .setup = [](Script& s) { s.confirmAnswer = false; },
         .outcome = O::declined,
         .log = {kRestartQuestion}},
        {.name = "peer restart dismissed counts as no",
         .target = Target::peer,
         .tap = Tap::action,
         .action = A::restart,
         .setup = [](Script& s) { s.confirmAnswer.reset(); },
         .outcome = O::declined,
         .log = {kRestartQuestion}},
        {.name = "confirmations off: shutdown goes out at once, unconfirmed",
         .target = Target::peer,
         .tap = Tap::action,
         .action = A::shutdown,
         .confirmSetting = false,
         .outcome = O::success,
         .log = {"send shutdown to ab12 confirmed=0 seconds=-", "close sheet",
                 "info toast Shut down command sent to Office"}},
        {.name = "the peer went offline while the question was open: nothing is sent",
         .target = Target::peer,
         .tap = Tap::action,
         .action = A::logout,
         .setup = goesOfflineWhileConfirming,
         .outcome = O::noLongerPossible,
         .log = {"confirm Log out from Office? / This can interrupt current work on the computer."}},
        {.name = "this computer's shutdown: keep-awake stop, announcement, host, history, in that order",
         .target = Target::thisComputer,
         .tap = Tap::action,
         .action = A::shutdown,
         .panelSawKeepAwake = true,
         .outcome = O::success,
         .log = {"confirm Shut down this device? / This can interrupt current work on the computer.",
                 "stopKeepAwakeBefore shutdown", "announceExit shutdown", "execute shutdown",
                 "record shutdown performed - - as This Device", "close sheet",
                 "info toast Shut down started on this device"}},
        {.name = "this computer's lock needs neither the announcement nor a keep-awake stop",
         .target = Target::thisComputer,
         .tap = Tap::action,
         .action = A::lock,
         .outcome = O::success,
         .log = {"execute lock", "record lock performed - - as This Device", "close sheet",
                 "info toast This device was locked"}},
        {.name = "this computer's sleep goes away too: keep-awake stop and announcement before the host",
         .target = Target::thisComputer,
         .tap = Tap::action,
         .action = A::sleep,
         .outcome = O::success,
         .log = {"stopKeepAwakeBefore sleep", "announceExit sleep", "execute sleep",
                 "record sleep performed - - as This Device", "close sheet",
                 "info toast Sleep started on this device"}},
        {.name = "this computer's keep-awake for 2 hours",
         .target = Target::thisComputer,
         .tap = Tap::action,
         .action = A::keepAwake,
         .setup = [](Script& s) { s.keepAwakeChoice = 7200; },
         .outcome = O::success,
         .log = {"ask duration", "startKeepAwake 7200", "record keepAwake performed 7200 - as This Device",
                 "close sheet", "info toast Keep awake started"}},
        {.name = "keep-awake dialog cancelled",
         .target = Target::thisComputer,
         .tap = Tap::action,
         .action = A::keepAwake,
         .outcome = O::declined,
         .log = {"ask duration"}},
        {.name = "this computer's running keep-awake is stopped without a dialog",
         .target = Target::thisComputer,
         .tap = Tap::action,
         .action = A::keepAwake,
         .panelSawKeepAwake = true,
         .outcome = O::success,
         .log = {"stopKeepAwake", "record keepAwakeStop performed - - as This Device", "close sheet",
                 "info toast Keep awake stopped"}},
        {.name = "this computer's keep-awake ended just before the stop",
         .target = Target::thisComputer,
         .tap = Tap::action,
         .action = A::keepAwake,
         .setup = [](Script& s) { s.localKeepAwakeWasActive = false; },
         .panelSawKeepAwake = true,
         .outcome = O::nothingToStop,
         .log = {"stopKeepAwake", "record keepAwakeStop ignored - invalid-state as This Device",
                 "close sheet", "error toast Invalid state"}},
        {.name = "peer keep-awake: the status query fails, the sheet last saw it active, so it is stopped",
         .target = Target::peer,
         .tap = Tap::action,
         .action = A::keepAwake,
         .setup = [](Script& s) { s.peerKeepAwake = {}; },
         .panelSawKeepAwake = true,
         .outcome = O::success,
         .log = {"fetchKeepAwake", "stopRemoteKeepAwake ab12", "close sheet",
                 "info toast Stop keep awake command sent to Office"}},
        {.name = "peer keep-awake for 30 minutes",
         .target = Target::peer,
         .tap = Tap::action,
         .action = A::keepAwake,
         .setup = [](Script& s) { s.keepAwakeChoice = 1800; },
         .outcome = O::success,
         .log = {"fetchKeepAwake", "ask duration", "send keepAwake to ab12 confirmed=0 seconds=1800",
                 "close sheet", "info toast Keep awake command sent to Office"}},
        {.name = "peer keep-awake stop finds nothing running",
         .target = Target::peer,
         .tap = Tap::action,
         .action = A::keepAwake,
         .setup =
             [](Script& s) {
                 // The peer reports keep-awake as active with no end time while the sheet has no
                 // such status. The fresh answer decides, so the tap stops it.
                 s.peerKeepAwake = {RemoteKeepAwakeStatus{true, std::nullopt}, true};
                 // The peer finds nothing to stop even though its status said active, as happens
                 // when keep-awake ends between the query and the stop.
                 s.remoteStop = KeepAwakeStopResult::nothingToStop;
             },
         .outcome = O::nothingToStop,
         .log = {"fetchKeepAwake", "stopRemoteKeepAwake ab12", "close sheet", "error toast Invalid state"}},
        {.name = "a 401: the sheet closes, the toast says so, pairing is offered 2 s later",
         .target = Target::peer,
         .tap = Tap::action,
         .action = A::lock,
         .setup =
             [this](Script& s) {
                 // Copies are captured below, so the thrower carries the device and favourite
                 // itself and needs no access to the fixture.
                 const FavoriteDevice f = office;
                 const Device d = officeOnline;
                 // The error carries both the device and the favourite, which match the two later
                 // lines: the toast names "Office" and pairing goes to 127.0.0.5.
                 s.sendThrows = [f, d] { throw UnpairedDeviceError(d, f); };
             },
         .outcome = O::peerUnpaired,
         .log = {"send lock to ab12 confirmed=0 seconds=-", "close sheet",
                 "error toast Office: Unpaired devices", "wait 2000 ms", "pair 127.0.0.5"}},
        {.name = "a failed peer request names the peer",
         .target = Target::peer,
         .tap = Tap::action,
         .action = A::sleep,
         .setup =
             [](Script& s) {
                 // The error text must reach the toast unchanged, with only the peer's name in
                 // front: "Office: [500] Sleep failed".
                 s.sendThrows = [] {
                     throw PowerRequestError(QStringLiteral("[500] Sleep failed"), nullptr);
                 };
             },
         .outcome = O::failure,
         .log = {"send sleep to ab12 confirmed=0 seconds=-", "close sheet",
                 "error toast Office: [500] Sleep failed"}},
        {.name = "a failed local action is recorded as failed and shown as it is",
         .target = Target::thisComputer,
         .tap = Tap::action,
         .action = A::lock,
         .setup =
             [](Script& s) { s.executeThrows = [] { throw std::runtime_error("host {device} refused"); }; },
         .outcome = O::failure,
         .log = {"execute lock", "record lock failed - request-failed as This Device", "close sheet",
                 "error toast host {device} refused"}},
        {.name = "pairing gave no identifier: the pairing failure, no sent toast",
         .target = Target::peer,
         .tap = Tap::action,
         .action = A::lock,
         .setup = [](Script& s) { s.sendResult = PowerSendResult::notSent; },
         .outcome = O::failure,
         .log = {"send lock to ab12 confirmed=0 seconds=-", "close sheet",
                 "error toast Office: Devices are not paired"}},
        {.name = "pairing declined first: nothing else happens",
         .target = Target::peer,
         .tap = Tap::action,
         .action = A::lock,
         .setup = [](Script& s) { s.sendResult = PowerSendResult::pairingDeclined; },
         .outcome = O::declined,
         .log = {"send lock to ab12 confirmed=0 seconds=-"}},
        {.name = "the display of a peer in an unknown state is switched off",
         .target = Target::peer,
         .tap = Tap::display,
         .action = A::displayOff,
         .outcome = O::success,
         .log = {"send displayOff to ab12 confirmed=0 seconds=-", "close sheet",
                 "info toast Display off command sent to Office"}},
        {.name = "this computer's display reported off is switched on",
         .target = Target::thisComputer,
         .tap = Tap::display,
         .action = A::displayOn,
         .displayState = false,
         .outcome = O::success,
         .log = {"display on", "record displayOn performed - - as This Device", "close sheet",
                 "info toast Display turned on"}},
        {.name = "an offline favourite is woken by magic packet",
         .target = Target::offlinePeer,
         .tap = Tap::action,
         .action = A::wake,
         .outcome = O::success,
         .log = {"wake Studio", "close sheet", "info toast Wake signal sent to Studio"}},
    };
    for (const Case& c : cases) {
        // Adds the row's name to each failure below, since all rows share the same lines of code.
        SCOPED_TRACE(c.name);
        // A fresh Script for each row gives an empty log and drops the hooks and answers set by
        // the row before.
        Script s;
        const FlowOutcome outcome = run(c, s);
        EXPECT_EQ(outcome, c.outcome);
        // Joined into one text so that a failure prints both logs in full, line by line, and a
        // wrong order fails as surely as a wrong entry.
        EXPECT_EQ(s.log.join(u'\n').toStdString(), c.log.join(u'\n').toStdString());
        // What each outcome leaves behind, whatever the tap: the sheet closes and a toast of
        // the outcome's kind shows exactly when the outcome says so, only this computer's own
        // actions are recorded by the flow (a peer records its own), and only a 401 offers
        // pairing again after the delay.
        const bool thisComputer = c.target == Target::thisComputer;
        // The defaults describe a tap that changed nothing: sheet open, no toast, no history line
        // and no new pairing.
        struct Effects {
            bool closes = false;
            FlowToastKind toast = FlowToastKind::none;
            const char* record = nullptr; // in the flow's own history line for this computer
            bool pairAgain = false;
        };
        // Derives the expected effects from the outcome and the target only, without looking at
        // the row's log. This also catches a row whose written log contradicts its outcome.
        const Effects effects = [&]() -> Effects {
            switch (outcome) {
            case O::success:
                // The spaces around the word make it match as a whole field, as in "record lock
                // performed - - as This Device".
                return {.closes = true,
                        .toast = FlowToastKind::info,
                        .record = thisComputer ? " performed " : nullptr};
            case O::nothingToStop:
                // The fragment covers three fields of the history line: the result, the missing
                // seconds and the reason.
                return {.closes = true,
                        .toast = FlowToastKind::error,
                        .record = thisComputer ? " ignored - invalid-state " : nullptr};
            case O::failure:
                return {.closes = true,
                        .toast = FlowToastKind::error,
                        .record = thisComputer ? " failed " : nullptr};
            case O::peerUnpaired:
                // No history line is expected, because a 401 comes from a peer and the flow
                // records only local actions.
                return {.closes = true, .toast = FlowToastKind::error, .pairAgain = true};
            // Both stop before a command has taken effect, so they share the defaults.
            case O::declined:
            case O::noLongerPossible:
                break;
            }
            return {};
        }();
        // contains() on a string list compares whole entries, whereas the filter() calls below
        // look for a part of an entry.
        EXPECT_EQ(s.log.contains(QStringLiteral("close sheet")), effects.closes);
        const bool errorToast = !s.log.filter(QStringLiteral("error toast")).isEmpty();
        const bool infoToast = !s.log.filter(QStringLiteral("info toast")).isEmpty();
        // Checked as an equality, so a toast of the wrong kind fails as well as a missing one;
        // with no toast expected, both flags must be false.
        EXPECT_EQ(errorToast, effects.toast == FlowToastKind::error);
        EXPECT_EQ(infoToast, effects.toast == FlowToastKind::info);
        // Anchored at the start so that only history lines count, not another entry that happens
        // to contain the word.
        const QStringList records = s.log.filter(QRegularExpression(QStringLiteral("^record ")));
        if (effects.record) {
            // Has to be an ASSERT, since first() below needs a non-empty list. A failure here ends
            // the whole test, and later rows do not run.
            ASSERT_EQ(records.size(), 1);
            EXPECT_TRUE(records.first().contains(QString::fromUtf8(effects.record)))
                << records.first().toStdString();
        } else {
            EXPECT_TRUE(records.isEmpty()) << records.join(u'|').toStdString();
        }
        EXPECT_EQ(s.log.contains(QStringLiteral("wait 2000 ms")), effects.pairAgain);
    }
}

// A sheet closed while the command runs is neither closed again nor repainted, but the
// command and its toast still complete.
TEST_F(PowerActionFlowTest, SheetGoneBeforeTheAnswerStillReportsNothingOnIt) {
    Script s;
    sources.setFavorites({office});
    sources.setNearby({officeOnline}, false);
    // The pieces are put together here and not by run(), because the hook below must reach the
    // pointer that owns the sheet.
    auto flowBackend = std::make_shared<FakeFlowBackend>(s);
    FakePanelBackend panelBackend(s);
    PowerPanelPorts ctx;
    ctx.sources = &sources;
    ctx.queries = &panelBackend;
    ctx.texts = [this]() -> const Translations& { return english; };
    ctx.tickInterval = std::chrono::hours(1);
    auto panel = std::make_unique<PowerPanelViewModel>(ctx, office, officeOnline, false);
    // Taken before the sheet is destroyed; it becomes null by itself at that moment, and that is
    // what the flow sees after the send.
    QPointer<PowerPanelViewModel> guard(panel.get());
    // The sheet goes away while the request is on its way.
    s.sendThrows = [&panel] { panel.reset(); };
    // The question, duration and delay callbacks stay unset: a lock that succeeds uses none of
    // them.
    PowerActionFlowPorts env;
    env.commands = flowBackend;
    env.infoToast = scriptedToast(s, QStringLiteral("info"));
    env.errorToast = scriptedToast(s, QStringLiteral("error"));
    env.texts = [this]() -> const Translations& { return english; };
    // The outcome is still success, since the peer took the command.
    EXPECT_EQ(runTask(PowerActionFlow(env).sendPowerAction(guard, PowerAction::lock)), FlowOutcome::success);
    // The send line is the whole expected log, with no toast after it.
    EXPECT_EQ(s.log, QStringList{QStringLiteral("send lock to ab12 confirmed=0 seconds=-")});
}

} // namespace
