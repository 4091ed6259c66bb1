/*
 * Runs repeatHistoryEntry from start to finish against a scripted backend and a real history
 * notifier, one table row at a time. A row sets the entry, the peer's state and the backend's
 * answers, then lists the calls, toasts, question and history record that must follow. The backend
 * logs each call as text, so a row checks both the arguments and the order. Pending history writes
 * are drained before the record is read.
 */
#include "async_test.h"
#include "core/persistence/settings_store.h"
#include "history_fixtures.h"
#include "temp_settings_dir.h"
#include "translations.h"
#include "ui/history/history_repeat_runner.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace tavrimex {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using Dir = PowerHistoryDirection;
using RemoteStop = HistoryRepeatCommandPorts::RemoteStop;

// Records every call in order; each answers as the case scripts it, a moment later (as a
// peer or the host would), and throws `failure` from the call it names.
class ScriptedBackend final : public HistoryRepeatCommandPorts {
public:
    QStringList calls;
    bool sent = true;
    RemoteStop remoteStop = RemoteStop::stopped;
    bool keepAwakeWasRunning = true;
    QString failingCall;
    QString failure;

    QCoro::Task<bool> sendPowerCommand(PowerAction action, Device device,
                                       std::optional<int> seconds) override {
        // Built before the co_await: the GCC 12 coroutine rules in the README.
        QString call = QStringLiteral("send ") + powerActionName(action) + QLatin1Char(' ') + device.ip;
        // The length is part of the text just when one is passed, so a row also notices seconds
        // that were lost or added on the way.
        if (seconds) {
            call += QLatin1Char(' ') + QString::number(*seconds);
        }
        // If step throws, the co_return below is not reached: a scripted failure arrives as an
        // exception, while an unpaired peer arrives as a plain false.
        co_await step(std::move(call));
        co_return sent;
    }
    QCoro::Task<RemoteStop> stopRemoteKeepAwake(Device device) override {
        co_await step(QStringLiteral("stopRemote ") + device.ip);
        co_return remoteStop;
    }
    QCoro::Task<> wakeFavorite(FavoriteDevice favorite) override {
        co_await step(QStringLiteral("wake ") + favorite.fingerprint);
    }
    QCoro::Task<> prepareGoingAway(PowerAction action) override {
        co_await step(QStringLiteral("prepare ") + powerActionName(action));
    }
    QCoro::Task<> executeLocalPowerAction(PowerAction action) override {
        co_await step(QStringLiteral("execute ") + powerActionName(action));
    }
    QCoro::Task<> startKeepAwake(int seconds) override {
        co_await step(QStringLiteral("startKeepAwake ") + QString::number(seconds));
    }
    QCoro::Task<bool> stopKeepAwake() override {
        co_await step(QStringLiteral("stopKeepAwake"));
        co_return keepAwakeWasRunning;
    }
    // The address and type differ from those of the peer and of the repeated entry, which lets
    // run() tell whose identity a new record carries.
    Device thisDevice() const override {
        Device d;
        d.ip = QStringLiteral("127.0.0.1");
        d.deviceType = DeviceType::linux;
        return d;
    }

private:
    // Takes the string by value so that the coroutine frame owns it across the sleep. The call is
    // logged before the throw, so a failing call still belongs in the row's expected calls.
    QCoro::Task<> step(QString call) {
        // Suspends for real, so the code under test has to await each call; one that was started
        // and not awaited could miss the log or come out of order.
        co_await QCoro::sleepFor(1ms);
        calls << call;
        if (!failingCall.isEmpty() && call.startsWith(failingCall)) {
            throw std::runtime_error(failure.toStdString());
        }
    }
};

// With unpaired the favourite is still supplied in full, and it is the backend that answers false
// to the send. With none there is no favourite at all.
enum class Fav { paired, unpaired, none };
// Dismissed reaches the code under test as an empty optional, apart from an explicit no; both must
// leave the action undone.
enum class Answer { yes, no, dismissed };

// Rows use designated initializers, which C++ accepts in declaration order alone, so a new field
// must go where the rows can name it in sequence. The defaults describe a paired, online peer,
// confirmations off and a repeat that succeeds, and a row states what departs from that.
struct Case {
    const char* name;
    Dir direction;
    PowerAction action;
    Fav fav = Fav::paired;
    bool online = true;
    std::optional<int> seconds = std::nullopt;
    bool confirmations = false;
    Answer answer = Answer::yes;
    bool stillShown = true;
    // Scripted backend answers.
    RemoteStop remoteStop = RemoteStop::stopped;
    bool keepAwakeWasRunning = true;
    // Matched as a prefix by the backend, and the exception text is the same in all rows.
    const char* failingCall = "";
    // What must happen.
    QStringList calls;
    // What repeatHistoryEntry must return. Declined questions, refusals and a stop that found
    // nothing running all count as false.
    bool result = true;
    const char* info = "";
    const char* error = "";
    bool asked = false;
    // The local entry written: "action result seconds reason", empty for none.
    const char* recorded = "";
};

// Flattens an entry into one comparable line, leaving out absent parts: a keep-awake of 1800
// seconds reads "keepAwake performed 1800", and a stop with nothing running reads "keepAwakeStop
// ignored invalid-state". A result other than performed or ignored reads as failed.
QString describe(const PowerHistoryEntry& e) {
    QString s = powerActionName(e.action) + QLatin1Char(' ') +
                (e.result == PowerHistoryResult::performed ? QStringLiteral("performed")
                 : e.result == PowerHistoryResult::ignored ? QStringLiteral("ignored")
                                                           : QStringLiteral("failed"));
    if (e.seconds) {
        s += QLatin1Char(' ') + QString::number(*e.seconds);
    }
    if (e.reason) {
        s += QLatin1Char(' ') + *e.reason;
    }
    return s;
}

class HistoryRepeatRunnerTest : public test::SettingsDirTest {
protected:
    // Plays one row. The ports capture this function's locals by reference, which holds because
    // runTask finishes the repeat before they go out of scope.
    void run(const Case& c) {
        SCOPED_TRACE(c.name);
        // Cases share the test's one settings directory, so each store gets a path made from the
        // case name. Names must stay unique, or a case could find the entries of an earlier one.
        auto store = std::make_shared<SettingsStore>(settingsDir.path() + QStringLiteral("/") + c.name);
        PowerHistoryNotifier history(PersistenceService(store, false), [] { return SettingsState{}; });
        auto backend = std::make_shared<ScriptedBackend>();
        backend->remoteStop = c.remoteStop;
        backend->keepAwakeWasRunning = c.keepAwakeWasRunning;
        // The pairing state is simulated here, through the answer to the send, and not through the
        // favourite built below.
        backend->sent = c.fav != Fav::unpaired;
        backend->failingCall = QString::fromUtf8(c.failingCall);
        backend->failure = QStringLiteral("[500] Action failed");

        HistoryRepeatInputs in;
        // The entry's type is windows while this device is linux, so a record that copied the old
        // entry's type would fail the check at the end.
        in.entry = test::entry("1", c.direction == Dir::local ? std::nullopt : std::optional<QString>("aa"),
                               "Alpha", DeviceType::windows);
        // Overrides the direction test::entry() derived from the fingerprint, which is how
        // incoming rows come about.
        in.entry.direction = c.direction;
        in.entry.action = c.action;
        in.entry.seconds = c.seconds;
        in.deviceLabel = QStringLiteral("My Alpha");
        if (c.fav != Fav::none) {
            in.favorite = test::favorite("aa", "Alpha", QStringLiteral("My Alpha"));
            in.favorite->macAddresses = QStringList{QStringLiteral("aa:bb:cc:dd:ee:ff")};
        }
        // Local and incoming rows have an online peer by default too, so their expected calls also
        // prove that nothing is sent to it.
        if (c.online) {
            Device d;
            d.ip = QStringLiteral("127.0.0.3");
            d.fingerprint = QStringLiteral("aa");
            in.onlineDevice = d;
        }

        QStringList questions;
        QStringList infos;
        QStringList errors;
        HistoryRepeatPorts env;
        env.commands = backend;
        env.history = &history;
        // Records the title and answers after a pause, as a dialog would. The lambda is itself a
        // coroutine and reads its captures after resuming, so env has to outlive the repeat.
        env.confirm = [&](QString title, QString) -> QCoro::Task<std::optional<bool>> {
            questions << title;
            co_await QCoro::sleepFor(1ms);
            co_return c.answer == Answer::dismissed ? std::nullopt
                                                    : std::optional<bool>(c.answer == Answer::yes);
        };
        env.infoToast = [&](QString t) { infos << t; };
        env.errorToast = [&](QString t) { errors << t; };
        const bool shown = c.stillShown;
        // A fixed answer for the whole run. When false, the action and its record must still
        // happen while both toast lists stay empty.
        env.stillShown = [shown] { return shown; };

        Translations texts;
        const bool result = runTask(repeatHistoryEntry(texts, in, c.confirmations, env));
        // Lets the notifier finish its outstanding work before its state is read; without this the
        // checks on the record could run too early.
        runTask(history.drain());

        EXPECT_EQ(result, c.result);
        EXPECT_EQ(backend->calls, c.calls);
        // Counts the questions without looking at their text.
        EXPECT_EQ(questions.size(), c.asked ? 1 : 0);
        // Joined with '|' so that a second toast changes the string and fails, instead of hiding
        // behind the first.
        EXPECT_EQ(infos.join(u'|'), QString::fromUtf8(c.info));
        EXPECT_EQ(errors.join(u'|'), QString::fromUtf8(c.error));
        const PowerHistoryList& entries = history.state();
        EXPECT_EQ(entries.isEmpty() ? QString() : describe(entries.front()), QString::fromUtf8(c.recorded));
        // Together with the comparison of the first entry, this limits a repeat to one new record.
        EXPECT_LE(entries.size(), 1);
        for (const PowerHistoryEntry& e : entries) {
            // A record describes this device as the one acted on, even if the repeated entry came
            // from a peer: the peer's alias, address and fingerprint must not carry over.
            EXPECT_EQ(e.direction, Dir::local);
            EXPECT_EQ(e.alias, QStringLiteral("This Device"));
            EXPECT_EQ(e.ip, QStringLiteral("127.0.0.1"));
            EXPECT_EQ(e.deviceType, DeviceType::linux);
            EXPECT_FALSE(e.fingerprint.has_value());
        }
    }
};

// The expected calls show the order that matters: going away is prepared before restart, shutdown
// or sleep is executed, while lock and display off execute directly. A refused action throws, so
// it yields an error toast and no record.
TEST_F(HistoryRepeatRunnerTest, DispatchPerDirectionAndAction) {
    using A = PowerAction;
    // Must equal the failure text run() gives the backend, because the exception's message is
    // expected unchanged in the error toast.
    const char* kFailed = "[500] Action failed";
    // clang-format off
    const Case cases[] = {
        // Sent entries go again to the same peer; the controller records them, not the repeat.
        {.name = "sent lock", .direction = Dir::outgoing, .action = A::lock,
         .calls = {"send lock 127.0.0.3"}, .info = "Lock command sent to My Alpha"},
        {.name = "sent keep awake keeps its length", .direction = Dir::outgoing, .action = A::keepAwake,
         .seconds = 600, .calls = {"send keepAwake 127.0.0.3 600"}, .info = "Keep awake command sent to My Alpha"},
        {.name = "sent restart never asks", .direction = Dir::outgoing, .action = A::restart, .confirmations = true,
         .calls = {"send restart 127.0.0.3"}, .info = "Restart command sent to My Alpha"},
        {.name = "offline peer", .direction = Dir::outgoing, .action = A::sleep, .online = false,
         .result = false, .error = "My Alpha is offline"},
        {.name = "wake while offline", .direction = Dir::outgoing, .action = A::wake, .online = false,
         .calls = {"wake aa"}, .info = "Wake signal sent to My Alpha"},
        {.name = "peer had no keep-awake", .direction = Dir::outgoing, .action = A::keepAwakeStop,
         .remoteStop = RemoteStop::nothingToStop, .calls = {"stopRemote 127.0.0.3"}, .result = false,
         .error = "Invalid state"},
        {.name = "pairing never finished", .direction = Dir::outgoing, .action = A::lock, .fav = Fav::unpaired,
         .calls = {"send lock 127.0.0.3"}, .result = false, .error = "Devices are not paired"},
        {.name = "peer refuses", .direction = Dir::outgoing, .action = A::restart, .failingCall = "send",
         .calls = {"send restart 127.0.0.3"}, .result = false, .error = kFailed},
        // Received and local entries run here and are recorded as new local entries.
        {.name = "received restart, confirmed", .direction = Dir::incoming, .action = A::restart,
         .confirmations = true, .calls = {"prepare restart", "execute restart"},
         .info = "Restart started on this device", .asked = true, .recorded = "restart performed"},
        {.name = "local shutdown, declined", .direction = Dir::local, .action = A::shutdown,
         .confirmations = true, .answer = Answer::no, .result = false, .asked = true},
        {.name = "local logout, dismissed", .direction = Dir::local, .action = A::logout,
         .confirmations = true, .answer = Answer::dismissed, .result = false, .asked = true},
        {.name = "local restart, confirmations off", .direction = Dir::local, .action = A::restart,
         .calls = {"prepare restart", "execute restart"}, .info = "Restart started on this device",
         .recorded = "restart performed"},
        {.name = "local sleep never asks", .direction = Dir::local, .action = A::sleep, .confirmations = true,
         .calls = {"prepare sleep", "execute sleep"}, .info = "Sleep started on this device",
         .recorded = "sleep performed"},
        {.name = "received lock", .direction = Dir::incoming, .action = A::lock,
         .calls = {"execute lock"}, .info = "This device was locked", .recorded = "lock performed"},
        {.name = "received keep awake without length", .direction = Dir::incoming, .action = A::keepAwake,
         .calls = {"startKeepAwake 1800"}, .info = "Keep awake started", .recorded = "keepAwake performed 1800"},
        {.name = "local keep-awake stop", .direction = Dir::local, .action = A::keepAwakeStop,
         .calls = {"stopKeepAwake"}, .info = "Keep awake stopped", .recorded = "keepAwakeStop performed"},
        {.name = "local keep-awake stop, none running", .direction = Dir::local, .action = A::keepAwakeStop,
         .keepAwakeWasRunning = false, .calls = {"stopKeepAwake"}, .result = false, .error = "Invalid state",
         .recorded = "keepAwakeStop ignored invalid-state"},
        {.name = "local wake", .direction = Dir::local, .action = A::wake, .result = false,
         .error = "Unsupported on this device"},
        {.name = "host refuses: nothing recorded", .direction = Dir::local, .action = A::displayOff,
         .failingCall = "execute", .calls = {"execute displayOff"}, .result = false, .error = kFailed},
        {.name = "page gone: done and recorded, no toast", .direction = Dir::local, .action = A::lock,
         .stillShown = false, .calls = {"execute lock"}, .recorded = "lock performed"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The checks in run() do not abort, so a failing row is reported under its name and the
        // remaining rows still run.
        run(c);
    }
}

} // namespace
} // namespace tavrimex
