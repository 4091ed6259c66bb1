// The start-up, the post-frame start-up, the desktop wiring and the exit sequence of the
// running app, over fakes of the window, tray, host and networking seams.
#include "async_test.h"
#include "core/desktop/tray_controller.h"
#include "core/desktop/window_watcher.h"
#include "core/history/power_history_notifier.h"
#include "core/providers/provider_container.h"
#include "core/providers/ui_notice_notifier.h"
#include "core/settings/settings_notifier.h"
#include "i18n/locale_settings.h"
#include "platform/sleep_events.h"
#include "runtime/startup_arguments.h"
#include "runtime_harness.h"
#include "slow_disk.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace std::chrono_literals;

namespace {

// The warnings logged while it lives, as "<category>: <message>".
class WarningsOf {
public:
    // Qt has one message handler for the whole process, so the previous one is remembered and put
    // back by the destructor. Until then messages are not passed on to it, and those that are not
    // warnings are dropped.
    WarningsOf() { m_previous = qInstallMessageHandler(&WarningsOf::capture); }
    ~WarningsOf() { qInstallMessageHandler(m_previous); }
    // Empties the list as it hands it over, so a second call gives only the warnings logged after
    // the first.
    QStringList taken() { return std::exchange(list(), {}); }

private:
    // The handler is a plain function pointer with no object behind it, so the list has to be
    // static. It is shared by all instances: warnings that one of them did not take would turn up
    // in the next.
    static QStringList& list() {
        static QStringList warnings;
        return warnings;
    }
    static void capture(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type == QtWarningMsg) {
            list().append(QString::fromLatin1(context.category ? context.category : "") +
                          QStringLiteral(": ") + message);
        }
    }
    QtMessageHandler m_previous = nullptr;
};

// Harnesses that one test builds on folder() share the stored settings, which is how a second
// start of the app is played. Tests that loop over cases take a temporary directory for each case
// instead, so that no case reads what another stored.
class AppRuntimeTest : public test::SettingsDirTest {
protected:
    QString folder() const { return settingsDir.path() + QStringLiteral("/Tavrimex"); }

    // Starts the app as the engine would, through its first frame.
    AppRuntime::StartupOutcome start(test::RuntimeHarness& app) {
        AppRuntime& runtime = app.build();
        const auto outcome = test::runTask(runtime.startUp());
        // A start that ends for a second instance has no container to work with, so the post-frame
        // part is run only for an app that goes on running.
        if (outcome == AppRuntime::StartupOutcome::running) {
            test::runTask(runtime.shellPostFrame(&sleepEvents));
        }
        return outcome;
    }

    // A member of the fixture, so that it outlives the harness in the test body, whose runtime was
    // given its address.
    SleepEventSource sleepEvents;
};

TEST(StartupArgumentsTest, RecognisesOnlyWholeExactArguments) {
    struct Case {
        QStringList args;
        bool verbose;
        bool hidden;
    };
    // Near misses in case, dashes or length are put together in one list where they can be: a
    // single one taken for the real argument would set the flag and fail the case.
    const Case cases[] = {
        {{}, false, false},
        {{QStringLiteral("-v")}, true, false},
        {{QStringLiteral("x"), QStringLiteral("--verbose")}, true, false},
        {{QStringLiteral("-V"), QStringLiteral("--Verbose"), QStringLiteral("-vv")}, false, false},
        {{QStringLiteral("/startup")}, false, true},
        {{QStringLiteral("-v"), QStringLiteral("-startup")}, true, true},
        {{QStringLiteral("/Startup"), QStringLiteral("--startup"), QStringLiteral("/startup2")},
         false,
         false},
    };
    for (const Case& c : cases) {
        const StartupArguments parsed = parseStartupArguments(c.args);
        EXPECT_EQ(parsed.verbose, c.verbose) << c.args.join(' ').toStdString();
        EXPECT_EQ(parsed.startHidden, c.hidden) << c.args.join(' ').toStdString();
    }
}

TEST_F(AppRuntimeTest, FirstStartRunsEveryStepInOrder) {
    test::RuntimeHarness app(folder(), {QStringLiteral("-v")});
    app.accent = 0xFF3366CCu;
    ASSERT_EQ(start(app), AppRuntime::StartupOutcome::running);
    // The autostart step comes on a delay, after the post-frame task has already ended, so the
    // journal is complete only once that entry is in it.
    ASSERT_TRUE(
        test::runLoopUntil([&] { return !app.journalOf(QStringLiteral("autostart")).isEmpty(); }, 5s));

    const QStringList expected = {
        QStringLiteral("probe 41285 own-identity"),
        QStringLiteral("images.limit 134217728"), // 128 MiB, before any screen loads an image
        QStringLiteral("container.ready"),        // the network side is built here, before anything uses it
        QStringLiteral("tray.icon"),
        QStringLiteral("window.brightness light"),
        QStringLiteral("window.setMinimumSize"),
        QStringLiteral("window.setSize 820x680"),
        QStringLiteral("host.centerWindow"), // nothing stored yet
        QStringLiteral("window.show"),
        QStringLiteral("window.brightness light"), // again after the first frame
        QStringLiteral("network.refresh"),
        QStringLiteral("server.start"),
        QStringLiteral("scan.smart light"),
        QStringLiteral("autostart on"), // the desktop default, 2 s later in the app
    };
    // The whole journal is compared, so a step that is added, lost or moved fails here. A new
    // start-up step that writes to the journal needs its line in the list above, at its place.
    EXPECT_EQ(*app.journal, expected);

    ProviderContainer* container = app.runtime().container();
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->arguments(), QStringList{QStringLiteral("-v")});
    EXPECT_EQ(container->deviceRawInfo().deviceModel, QStringLiteral("Linux"));
    EXPECT_EQ(container->dynamicColors().value<quint32>(), 0xFF3366CCu);
    EXPECT_EQ(app.tray.menu, (QList<TrayMenuItem>{{QStringLiteral("open"), QStringLiteral("Show Tavrimex")},
                                                  {QStringLiteral("close"), QStringLiteral("Quit")}}));
    EXPECT_EQ(app.tray.toolTip, QStringLiteral("Tavrimex"));
    EXPECT_TRUE(app.window.preventClose) << "close requests reach the watcher";
    EXPECT_FALSE(container->uiNotices().state().has_value()) << "a clean start posts no notice";
}

TEST_F(AppRuntimeTest, ThePostFrameStartupSaysWhenItIsDoneAndTheThemeSetsTheFrame) {
    test::RuntimeHarness app(folder(), {});
    AppRuntime& runtime = app.build();
    int finished = 0;
    // Connected before startUp(), so that a signal sent too early would be counted and fail the
    // check for 0 below.
    QObject::connect(&runtime, &AppRuntime::postFrameStartupFinished, [&] { ++finished; });
    ASSERT_EQ(test::runTask(runtime.startUp()), AppRuntime::StartupOutcome::running);
    EXPECT_EQ(finished, 0);
    test::runTask(runtime.shellPostFrame(&sleepEvents));
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(app.journal->contains(QStringLiteral("server.start"))) << "told after the steps, not before";

    // The theme's effective brightness (a "system" theme that turned dark) reaches the frame.
    app.journal->clear();
    runtime.applyWindowBrightness(true);
    EXPECT_EQ(*app.journal, QStringList{QStringLiteral("window.brightness dark")});

    // A frame that cannot follow is a warning of the window watcher's, not of the start-up's.
    app.window.failDarkFrame = true;
    // Set up only now, so that warnings from the start-up are not mixed with the one that is
    // expected.
    WarningsOf warnings;
    runtime.applyWindowBrightness(false);
    EXPECT_EQ(warnings.taken(),
              QStringList{QStringLiteral("WindowWatcher: Failed to update window brightness\n"
                                         "no frame to darken")});
}

TEST_F(AppRuntimeTest, ProbeGoesToTheStoredPortOrTheDefault) {
    // A port must lie between 1 and 65535: 0 and 70000 do not, so the probe goes to 41285, while
    // 50000 is used as stored.
    const std::pair<const char*, int> cases[] = {{"0", 41285}, {"70000", 41285}, {"50000", 50000}};
    for (const auto& [stored, expected] : cases) {
        QTemporaryDir dir;
        test::RuntimeHarness app(dir.filePath(QStringLiteral("Tavrimex")));
        // The stored text is pasted in without quotes, so the file holds a JSON number. It has to
        // be there before start(), which reads it.
        app.plantSettings(QByteArray("{\"version\":2,\"port\":") + stored + "}");
        ASSERT_EQ(start(app), AppRuntime::StartupOutcome::running);
        EXPECT_EQ(app.probedPort, expected) << "stored port " << stored;
    }
}

TEST_F(AppRuntimeTest, SecondInstanceEndsWithoutTrayWindowOrContainer) {
    test::RuntimeHarness app(folder());
    // An answered probe means that another copy of the app already listens on the port.
    app.probeAnswer = true;
    AppRuntime& runtime = app.build();
    // Goes through run() and not through the start() helper, since what is checked is how the
    // whole run ends. That run must stop before the image limit is set and the container is built,
    // the first entries after the probe in a normal start.
    test::runTask(runtime.run());
    EXPECT_EQ(runtime.container(), nullptr);
    EXPECT_TRUE(app.journalOf(QStringLiteral("tray")).isEmpty());
    EXPECT_TRUE(app.journalOf(QStringLiteral("window.show")).isEmpty());
    EXPECT_TRUE(app.journalOf(QStringLiteral("server")).isEmpty());
    EXPECT_TRUE(app.journalOf(QStringLiteral("images")).isEmpty());
    EXPECT_EQ(app.window.destroyCalls, 1) << "the host then ends the process with code 0";
    EXPECT_EQ(app.journal->last(), QStringLiteral("window.destroy"));
}

TEST_F(AppRuntimeTest, HiddenStartStaysInTheTrayOnlyWhenThereIsOne) {
    for (const QString& arg : {QStringLiteral("/startup"), QStringLiteral("-startup")}) {
        // Both spellings are tried with and without a tray, four starts in all. Without a tray the
        // hidden start must be ignored, or the user would be left with an app that shows nothing
        // to open it by.
        for (const bool trayAvailable : {true, false}) {
            QTemporaryDir dir;
            test::RuntimeHarness app(dir.filePath(QStringLiteral("Tavrimex")), {arg});
            app.tray.available = trayAvailable;
            ASSERT_EQ(start(app), AppRuntime::StartupOutcome::running);
            EXPECT_EQ(app.window.visible, !trayAvailable) << arg.toStdString() << " tray " << trayAvailable;
            EXPECT_EQ(app.tray.shown, trayAvailable);
            EXPECT_FALSE(app.journalOf(QStringLiteral("server.start")).isEmpty()) << "post-frame still runs";
        }
    }
}

TEST_F(AppRuntimeTest, FailedStepsAreReportedAndTheRestStillRuns) {
    test::RuntimeHarness app(folder());
    app.refreshFails = true;
    // The refresh comes before the server start and the scan after it, so the two failures show
    // that neither one stops what follows.
    app.serverError = QStringLiteral("Port 41285 is already in use");
    ASSERT_EQ(start(app), AppRuntime::StartupOutcome::running);
    ASSERT_TRUE(
        test::runLoopUntil([&] { return !app.journalOf(QStringLiteral("autostart")).isEmpty(); }, 5s));
    EXPECT_EQ(app.journalOf(QStringLiteral("server.start")).size(), 1)
        << "a failed refresh does not end the start";
    EXPECT_EQ(app.journalOf(QStringLiteral("scan.smart")).size(), 1);
    // The state holds at most one notice. After both failures it must be the server's, with the
    // error's own text.
    const auto notice = app.runtime().container()->uiNotices().state();
    ASSERT_TRUE(notice.has_value());
    EXPECT_TRUE(notice->error);
    EXPECT_EQ(translateUiText(app.runtime().locales().currentTranslations(), notice->text()),
              QStringLiteral("Port 41285 is already in use"));
}

TEST_F(AppRuntimeTest, MigratedPortIsAnnouncedAfterTheServerStart) {
    test::RuntimeHarness app(folder());
    app.plantSettings("{\"version\":1,\"port\":49285}");
    ASSERT_EQ(start(app), AppRuntime::StartupOutcome::running);
    // The old port is moved to the new one before the probe, so a second start already looks for
    // the first at 41285 and not at the stored 49285.
    EXPECT_EQ(app.probedPort, 41285);
    const auto notice = app.runtime().container()->uiNotices().state();
    ASSERT_TRUE(notice.has_value());
    EXPECT_FALSE(notice->error);
    EXPECT_EQ(translateUiText(app.runtime().locales().currentTranslations(), notice->text()),
              QStringLiteral("Network port changed from 49285 to 41285. Update Tavrimex on your other "
                             "devices if they cannot connect."));
}

TEST_F(AppRuntimeTest, UnreadableStoreIsKeptAsideAndTheUserIsTold) {
    test::RuntimeHarness app(folder());
    app.plantSettings("{ this is not json");
    ASSERT_EQ(start(app), AppRuntime::StartupOutcome::running);
    // Here the file as a whole cannot be parsed, and it is found through setAsideStorePath(). The
    // tests below, where the file is valid JSON and only values in it are replaced, ask the store
    // for keptCopyPath().
    const auto aside = app.runtime().container()->persistence().setAsideStorePath();
    ASSERT_TRUE(aside.has_value());
    EXPECT_TRUE(QFile::exists(*aside));
    const auto notice = app.runtime().container()->uiNotices().state();
    ASSERT_TRUE(notice.has_value());
    EXPECT_TRUE(notice->error);
    // The notice shows the path in the platform's own form, so the expected text has to convert it
    // in the same way.
    EXPECT_EQ(translateUiText(app.runtime().locales().currentTranslations(), notice->text()),
              QStringLiteral("Your settings file could not be read. It was kept as %1 and Tavrimex "
                             "started with default settings.")
                  .arg(QDir::toNativeSeparators(*aside)));
    EXPECT_TRUE(QFileInfo(*aside).fileName().startsWith(QStringLiteral("settings.json.unreadable-")))
        << aside->toStdString();
}

// Regression: a stored value of the wrong kind read as absent and the next write replaced
// it silently, at start-up ("version") or later (a setting the user changes).
TEST_F(AppRuntimeTest, AReplacedValueOfTheWrongKindIsKeptInACopyAndTheUserIsTold) {
    const auto replacedNotice = [](const QString& copy) {
        return QStringLiteral("A setting in your settings file had a value Tavrimex could not read, and it "
                              "was replaced. The file as it was is kept as %1.")
            .arg(QDir::toNativeSeparators(copy));
    };
    // Gives an empty text when there is no notice, so the comparison fails and prints the expected
    // words instead of reading an empty optional.
    const auto shownText = [](test::RuntimeHarness& app) {
        const auto notice = app.runtime().container()->uiNotices().state();
        return notice ? translateUiText(app.runtime().locales().currentTranslations(), notice->text())
                      : QString();
    };
    {
        SCOPED_TRACE("replaced by the start-up");
        test::RuntimeHarness app(folder());
        // The version is the text "2" and not the number 2. The start-up writes that key itself,
        // so the copy must exist as soon as start() is back.
        const QByteArray planted = R"({"version":"2","alias":"Desk"})";
        app.plantSettings(planted);
        ASSERT_EQ(start(app), AppRuntime::StartupOutcome::running);
        const auto copy = app.runtime().container()->persistence().store().keptCopyPath();
        ASSERT_TRUE(copy.has_value());
        QFile kept(*copy);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // Compared byte for byte: the copy must be the file as planted, not one written again from
        // the values that could be read.
        EXPECT_EQ(kept.readAll(), planted);
        EXPECT_EQ(shownText(app), replacedNotice(*copy));
        // The next block starts in the same folder and expects that no copy has been made yet, so
        // nothing of this one may stay.
        QDir(folder()).removeRecursively();
    }
    {
        SCOPED_TRACE("replaced by a later write");
        test::RuntimeHarness app(folder());
        // The version is right this time and theme_mode is a list where a single value belongs.
        // The start leaves that key alone, so the bad value stays in the file until setThemeMode()
        // writes over it.
        app.plantSettings(R"({"version":2,"welcome_completed":true,"theme_mode":["dark"]})");
        ASSERT_EQ(start(app), AppRuntime::StartupOutcome::running);
        SettingsStore& store = app.runtime().container()->persistence().store();
        EXPECT_FALSE(store.keptCopyPath()) << "nothing was replaced yet";
        test::runTask(app.runtime().container()->settings().setThemeMode(AppThemeMode::light));
        const auto copy = store.keptCopyPath();
        ASSERT_TRUE(copy.has_value());
        EXPECT_TRUE(QFile(*copy).open(QIODevice::ReadOnly));
        EXPECT_EQ(shownText(app), replacedNotice(*copy));
        EXPECT_TRUE(QFileInfo(*copy).fileName().startsWith(QStringLiteral("settings.json.unreadable-")));
    }
}

// Regression: a stored key and certificate that cannot be used together were replaced by a
// new identity without a copy, and the notice said nothing of it.
TEST_F(AppRuntimeTest, AnUnusableIdentityIsKeptInACopyAndTheUserIsTold) {
    test::RuntimeHarness app(folder());
    const QByteArray planted =
        R"({"version":2,"welcome_completed":true,"key":"bm90IGEga2V5","cert":"bm90IGEgY2VydA==","fingerprint":"ab"})";
    // The version is a proper number here, unlike in the first part of the test above, so it is
    // the identity that causes the copy and the notice. That notice has its own words, because
    // paired devices are affected.
    app.plantSettings(planted);
    ASSERT_EQ(start(app), AppRuntime::StartupOutcome::running);
    const auto copy = app.runtime().container()->persistence().store().keptCopyPath();
    ASSERT_TRUE(copy.has_value());
    QFile kept(*copy);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), planted);
    const auto notice = app.runtime().container()->uiNotices().state();
    ASSERT_TRUE(notice.has_value());
    EXPECT_TRUE(notice->error);
    EXPECT_EQ(
        translateUiText(app.runtime().locales().currentTranslations(), notice->text()),
        QStringLiteral("This computer's identity in your settings file could not be used, so Tavrimex "
                       "made a new one: paired devices must pair again. The file as it was is kept as %1.")
            .arg(QDir::toNativeSeparators(*copy)));
}

TEST_F(AppRuntimeTest, WindowBoundsAreSavedAfterMovesAndRestoredAtTheNextStart) {
    {
        test::RuntimeHarness app(folder());
        ASSERT_EQ(start(app), AppRuntime::StartupOutcome::running);
        // The moves come without a pause, so each one restarts the 300 ms wait and only the last
        // position is stored: 100 + 4 = 104 across and 50 down.
        for (int i = 0; i < 5; ++i) {
            app.window.userMovesTo({100.0 + i, 50});
        }
        // Half of the 300 ms, which leaves a slow machine some room before the save is due.
        test::runLoopFor(150ms);
        EXPECT_FALSE(app.storedSettings().contains("window_dimensions"))
            << "not before 300 ms after the last move";
        ASSERT_TRUE(
            test::runLoopUntil([&] { return app.storedSettings().contains("window_dimensions"); }, 2s));
        // The bounds are kept as JSON text inside a JSON string, which is why the quotes are
        // escaped in the file.
        EXPECT_TRUE(app.storedSettings().contains("{\\\"x\\\":104.0,\\\"y\\\":50.0,\\\"width\\\":820.0"))
            << app.storedSettings().toStdString();
    }
    // The first harness is gone by now, so the second start can know the position only from the
    // settings file.
    test::RuntimeHarness again(folder());
    ASSERT_EQ(start(again), AppRuntime::StartupOutcome::running);
    // Centring is what a start without stored bounds does, so it must not happen beside the
    // restored position.
    EXPECT_TRUE(again.journalOf(QStringLiteral("host.centerWindow")).isEmpty());
    EXPECT_EQ(again.journalOf(QStringLiteral("window.setPosition")),
              QStringList{QStringLiteral("window.setPosition 104,50")});
}

TEST_F(AppRuntimeTest, ClosingHidesToTheTrayOnlyWhenOneIsShown) {
    for (const bool trayAvailable : {true, false}) {
        QTemporaryDir dir;
        test::RuntimeHarness app(dir.filePath(QStringLiteral("Tavrimex")));
        app.tray.available = trayAvailable;
        ASSERT_EQ(start(app), AppRuntime::StartupOutcome::running);
        app.window.userCloses();
        // The result is left unchecked on purpose. With a tray the window is not destroyed and the
        // wait runs its full 1.5 s, which gives a wrongly started exit time to show; without one
        // it ends as soon as the exit is through.
        test::runLoopUntil([&] { return app.window.destroyCalls > 0; }, 1500ms);
        EXPECT_FALSE(app.window.visible);
        EXPECT_EQ(app.window.destroyCalls, trayAvailable ? 0 : 1) << "tray " << trayAvailable;
        EXPECT_EQ(app.runtime().exitStarted(), !trayAvailable);
    }
}

TEST_F(AppRuntimeTest, QuitRunsTheExitSequenceOnceAndFlushesTheStore) {
    test::RuntimeHarness app(folder());
    ASSERT_EQ(start(app), AppRuntime::StartupOutcome::running);
    app.window.userMovesTo({300, 200}); // still inside its 300 ms when the user quits
    app.tray.click(QStringLiteral("close"));
    // A second click while the exit is already under way must not start another; the counts of 1
    // below depend on it.
    app.tray.click(QStringLiteral("close"));
    ASSERT_TRUE(test::runLoopUntil([&] { return app.window.destroyCalls > 0; }, 2s));
    // Lets the loop run on after the first destroy, so that a second exit sequence would be seen.
    test::runLoopFor(50ms);
    EXPECT_EQ(app.window.destroyCalls, 1);
    EXPECT_EQ(app.journalOf(QStringLiteral("keepawake.stop")).size(), 1);
    EXPECT_EQ(app.journalOf(QStringLiteral("announce.exit")).size(), 1);
    EXPECT_EQ(app.tray.removeCalls, 2) << "once by initTray's rebuild, once by the exit";
    EXPECT_FALSE(app.tray.shown);
    EXPECT_TRUE(app.storedSettings().contains("\\\"x\\\":300.0")) << "the pending save reached the file";
}

// A hanging clean-up and a disk that takes 5 s to sync the window bounds saved at exit: the
// exit ends in about 400 ms all the same (it once waited for the disk on the loop).
TEST_F(AppRuntimeTest, ExitCleanupsAreBoundedTo400Milliseconds) {
    test::RuntimeHarness app(folder());
    app.keepAwakeHangs = true;
    ASSERT_EQ(start(app), AppRuntime::StartupOutcome::running);
    app.window.userMovesTo({300, 200});
    // Made only after the start and the move, so that it holds up the save at the exit and not the
    // writes of the start-up. The optional lets the test end the slowness before its own end.
    std::optional<test::SlowDisk> disk(std::in_place, 5s);
    QElapsedTimer clock;
    clock.start();
    test::runTask(app.runtime().exitApp());
    EXPECT_EQ(app.window.destroyCalls, 1);
    // The lower bound shows that the exit does give the hanging clean-up its time, with 50 ms to
    // spare for coarse timers. The upper one allows for a loaded machine and is still far below
    // the 5 s of the disk.
    EXPECT_GE(clock.elapsed(), 350);
    EXPECT_LT(clock.elapsed(), 1500) << "neither the clean-up nor the disk keeps the app alive";
    disk.reset();
    EXPECT_TRUE(test::runLoopUntil([&] { return app.storedSettings().contains("\\\"x\\\":300.0"); }, 5s))
        << "the save the exit did not wait for ends whole once the disk answers";
}

// The exit gives up on a history write that the disk holds, the host then destroys the runtime
// while the loop still runs, and the disk answers: what awaited the write (the history's
// notifier and its queue) went with the runtime and must not be resumed. It was, through the
// store that the exit's flush kept alive: memcheck and AddressSanitizer saw it read and write
// the freed notifier.
TEST_F(AppRuntimeTest, AWriteTheDiskEndsAfterTheRuntimeWentResumesNothingThatWent) {
    // An optional, so that the harness and its runtime can be destroyed in the middle of the test
    // while the loop goes on.
    std::optional<test::RuntimeHarness> app(std::in_place, folder());
    ASSERT_EQ(start(*app), AppRuntime::StartupOutcome::running);
    std::optional<test::SlowDisk> disk(std::in_place, 2s);
    PowerHistoryEntry entry;
    entry.action = PowerAction::lock;
    entry.alias = QStringLiteral("Held by the disk");
    // Started but not awaited: the write must still be held by the disk when the exit begins. The
    // task is kept in a variable declared after the harness and stays there when the harness is
    // reset.
    QCoro::Task<> recorded = app->runtime().container()->history().recordPowerHistory(entry);
    test::runTask(app->runtime().exitApp());
    EXPECT_EQ(app->window.destroyCalls, 1);
    // The order is the point of the test. The runtime goes while the disk still holds the write,
    // and only then does the disk answer; the other way round the write would end while those
    // awaiting it still live.
    app.reset();
    disk.reset();
    // Gives the loop time to deliver the end of the write, which is when a wrong resumption would
    // touch freed memory.
    test::runLoopFor(300ms);
    // Read straight from the disk, as the harness that gives storedSettings() no longer exists.
    QFile file(QDir(folder()).filePath(QStringLiteral("settings.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Held by the disk")) << "the write still ends whole on the disk";
}

TEST_F(AppRuntimeTest, SystemEventsRunTheirSteps) {
    test::RuntimeHarness app(folder());
    ASSERT_EQ(start(app), AppRuntime::StartupOutcome::running);
    // The delayed autostart step is waited for first, or its entry could fall among those compared
    // below.
    ASSERT_TRUE(test::runLoopUntil([&] { return !app.runtime().isAutoStartSyncPending(); }, 2s));
    app.journal->clear();

    emit sleepEvents.eventReceived(QStringLiteral("sleep"));
    // A name the app does not know must pass without a trace.
    emit sleepEvents.eventReceived(QStringLiteral("hibernate-ish"));
    emit sleepEvents.eventReceived(QStringLiteral("woke_up"));
    test::runLoopFor(20ms);
    // The first entry belongs to "sleep" and the other three to "woke_up". The announcement is the
    // same as at an exit, but the app itself goes on, as the next check shows.
    EXPECT_EQ(*app.journal, (QStringList{QStringLiteral("announce.exit"), QStringLiteral("network.refresh"),
                                         QStringLiteral("discovery.restart"), QStringLiteral("scan.quick")}));
    EXPECT_FALSE(app.runtime().exitStarted());

    emit sleepEvents.eventReceived(QStringLiteral("terminate_app"));
    ASSERT_TRUE(test::runLoopUntil([&] { return app.window.destroyCalls > 0; }, 2s))
        << "the terminate event runs the whole exit sequence";
    EXPECT_EQ(app.journalOf(QStringLiteral("keepawake.stop")).size(), 1);
    EXPECT_FALSE(app.tray.shown);
}

// Pins the fault where a terminate during the post-frame start-up (the server start can take
// seconds) was dropped, since the handler was registered only after it, and the app kept running.
TEST_F(AppRuntimeTest, TerminateWhileStartingEndsTheAppAtOnce) {
    enum class When { beforeThePostFrameStartUp, duringTheServerStart };
    for (const When when : {When::beforeThePostFrameStartUp, When::duringTheServerStart}) {
        SCOPED_TRACE(when == When::duringTheServerStart ? "during the server start"
                                                        : "before the post-frame start-up");
        QTemporaryDir dir;
        test::RuntimeHarness app(dir.filePath(QStringLiteral("Tavrimex")));
        // Longer than the 1200 ms allowed for the exit below, so an exit that waited for the
        // server to finish starting would fail the test.
        app.serverStartTakes = 1500ms;
        SleepEventSource events;
        AppRuntime& runtime = app.build();
        ASSERT_EQ(test::runTask(runtime.startUp()), AppRuntime::StartupOutcome::running);
        if (when == When::beforeThePostFrameStartUp) {
            // The runtime is first given this source by shellPostFrame() below, so the event has
            // to be remembered until then.
            emit events.eventReceived(QStringLiteral("terminate_app")); // nobody listens yet
        }
        // Held and not awaited yet, so that events can be sent while the post-frame start-up is
        // still in progress.
        QCoro::Task<> postFrame = runtime.shellPostFrame(&events);
        if (when == When::duringTheServerStart) {
            ASSERT_TRUE(
                test::runLoopUntil([&] { return !app.journalOf(QStringLiteral("server.start")).isEmpty(); }));
            // Stale news while starting: the start-up refreshes and scans by itself.
            emit events.eventReceived(QStringLiteral("sleep"));
            emit events.eventReceived(QStringLiteral("terminate_app"));
        }
        ASSERT_TRUE(test::runLoopUntil([&] { return app.window.destroyCalls > 0; }, 1200ms))
            << "the exit sequence ran without waiting for the server";
        EXPECT_EQ(app.journalOf(QStringLiteral("keepawake.stop")).size(), 1);
        EXPECT_EQ(app.journalOf(QStringLiteral("announce.exit")).size(), 1)
            << "the exit's own, not the sleep's";
        EXPECT_FALSE(app.tray.shown);

        // Whatever the pending start does when it ends, the post-frame start-up goes no further.
        if (when == When::duringTheServerStart) {
            // The exit does not cancel the server start. It is waited for because only after it
            // ends could the start-up wrongly go on to the scan and the autostart step.
            ASSERT_TRUE(test::runLoopUntil(
                [&] { return !app.journalOf(QStringLiteral("server.started")).isEmpty(); }, 3s));
        }
        // The task is brought to its end while the runtime and the event source still exist, and
        // before the checks on what it must not have done.
        test::runTask(std::move(postFrame));
        test::runLoopFor(50ms);
        // count() compares whole entries, so "server.started" is not taken for a second
        // "server.start". A terminate sent before the post-frame start-up must keep the server
        // from being started at all.
        EXPECT_EQ(app.journal->count(QStringLiteral("server.start")),
                  when == When::duringTheServerStart ? 1 : 0);
        EXPECT_TRUE(app.journalOf(QStringLiteral("scan.smart")).isEmpty());
        EXPECT_FALSE(runtime.isAutoStartSyncPending());
        EXPECT_TRUE(app.journalOf(QStringLiteral("autostart")).isEmpty());
        EXPECT_EQ(app.window.destroyCalls, 1);
    }
}

TEST_F(AppRuntimeTest, AutoStartFollowsTheSettingBothWays) {
    QTemporaryDir config;
    const QString entry = config.filePath(QStringLiteral("autostart/tavrimex.desktop"));
    {
        test::RuntimeHarness app(folder());
        app.realAutoStart = true;
        // Points the real autostart code at a temporary directory, so the entry is a file the test
        // can read and the user's own autostart stays as it is.
        app.autoStartConfigHome = config.path();
        ASSERT_EQ(start(app), AppRuntime::StartupOutcome::running);
        ASSERT_TRUE(test::runLoopUntil([&] { return QFile::exists(entry); }, 3s));
        QFile file(entry);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains("Exec=\"/opt/tavrimex/tavrimex\" /startup"));
    }
    // Uses the same settings and the same config directory, so this start finds the entry that the
    // first one wrote.
    test::RuntimeHarness off(folder());
    off.realAutoStart = true;
    off.autoStartConfigHome = config.path();
    AppRuntime& runtime = off.build();
    ASSERT_EQ(test::runTask(runtime.startUp()), AppRuntime::StartupOutcome::running);
    // The setting is changed between startUp(), which makes the container, and the post-frame
    // part, which schedules the sync. The start() helper runs both in one go and leaves no room
    // for this.
    test::runTask(runtime.container()->settings().setAutostart(false));
    test::runTask(runtime.shellPostFrame(nullptr));
    EXPECT_TRUE(runtime.isAutoStartSyncPending()) << "the sync waits its delay";
    // The file is still there, which shows that the delayed sync removes it and not the change of
    // the setting itself.
    EXPECT_TRUE(QFile::exists(entry));
    ASSERT_TRUE(test::runLoopUntil([&] { return !QFile::exists(entry); }, 3s));
}

// Both entries take the new language's words at each change (and back), under the same keys;
// the tooltip stays the app's name.
TEST_F(AppRuntimeTest, TrayLabelsFollowALanguageChange) {
    test::RuntimeHarness app(folder());
    ASSERT_EQ(start(app), AppRuntime::StartupOutcome::running);
    struct Case {
        AppLocale locale;
        const char* show;
        const char* quit;
    };
    const Case cases[] = {
        {AppLocale::de, "Tavrimex anzeigen", "Beenden"},
        {AppLocale::fr, "Afficher Tavrimex", "Quitter"},
        {AppLocale::en, "Show Tavrimex", "Quit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.show);
        test::runTask(app.runtime().locales().applyLocale(c.locale));
        // Compared as soon as applyLocale() has ended, without running the loop any further, so
        // the menu must have been rebuilt by then. The keys "open" and "close" stay the same
        // because clicks are told apart by them.
        EXPECT_EQ(app.tray.menu, (QList<TrayMenuItem>{{QStringLiteral("open"), QString::fromUtf8(c.show)},
                                                      {QStringLiteral("close"), QString::fromUtf8(c.quit)}}));
        EXPECT_EQ(app.tray.toolTip, QStringLiteral("Tavrimex"));
        EXPECT_TRUE(app.tray.shown);
    }
}

} // namespace
