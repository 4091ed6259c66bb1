// The built `tavrimex` as a process: start-up, the real engine and channel, and ending.
#include "async_test.h"
#include "netns.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace tavrimex;

namespace {

// Everything this test binary starts inherits the recording backend, whatever a test forgets to
// set: no host test may reach the real power manager.
const bool kRecordingForEveryChild = qputenv("TAVRIMEX_POWER_BACKEND", "recording");

struct HostRun {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString out;
};

QProcessEnvironment testEnvironment(const QString& record) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TAVRIMEX_POWER_BACKEND"), QStringLiteral("recording"));
    env.insert(QStringLiteral("TAVRIMEX_POWER_RECORD"), record);
    // The real app keeps its settings and autostart entry in the user's folders; keep them
    // beside the record, inside the test's own temporary folder.
    const QString home = QFileInfo(record).absolutePath();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/xdg-data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/xdg-config"));
    // Nor does it see the machine's home.
    QDir().mkpath(home + QStringLiteral("/home"));
    env.insert(QStringLiteral("HOME"), home + QStringLiteral("/home"));
    return env;
}

// Runs the program until it exits by itself (bounded); `whileRunning` may act on it once output
// matching `readyText` appeared.
HostRun runHost(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                const QString& readyText = {}, const std::function<void(QProcess&)>& whileRunning = {}) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    HostRun run;
    bool finished = false;
    QObject::connect(&process, &QProcess::finished, [&](int code, QProcess::ExitStatus status) {
        run.exitCode = code;
        run.status = status;
        finished = true;
    });
    QObject::connect(&process, &QProcess::readyRead,
                     [&] { run.out += QString::fromUtf8(process.readAll()); });
    process.start(program, args);
    if (whileRunning) {
        EXPECT_TRUE(test::runLoopUntil([&] { return finished || run.out.contains(readyText); },
                                       std::chrono::seconds(15)))
            << run.out.toStdString();
        whileRunning(process);
    }
    if (!test::runLoopUntil([&] { return finished; }, std::chrono::seconds(15))) {
        process.kill();
        process.waitForFinished(2000);
        ADD_FAILURE() << "host did not exit; output:\n" << run.out.toStdString();
    }
    run.out += QString::fromUtf8(process.readAll());
    return run;
}

// A copy of the host executable with a chosen app library in its data folder.
class HostInstall {
public:
    explicit HostInstall(const QString& appLibrary) {
        m_dir.setAutoRemove(true);
        QFile::copy(QStringLiteral(TAVRIMEX_HOST_EXE), program());
        QFile::setPermissions(program(), QFile::permissions(QStringLiteral(TAVRIMEX_HOST_EXE)));
        if (!appLibrary.isEmpty()) {
            QDir(m_dir.path()).mkpath(QStringLiteral("data"));
            QFile::copy(appLibrary, m_dir.filePath(QStringLiteral("data/app.so")));
        }
    }
    QString program() const { return m_dir.filePath(QStringLiteral("tavrimex")); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

} // namespace

TEST(HostProcess, VerboseStartLogsAndSigtermEndsItWithCodeZero) {
    // The real app: SIGTERM runs its exit sequence, whose exit announcement goes out on every
    // interface, so it runs in a namespace of its own (`ip netns exec` execs it in place).
    TAVRIMEX_SKIP_WITHOUT_NETNS();
    QString error;
    const auto link = test::NetnsPair::create(&error);
    ASSERT_TRUE(link) << error.toStdString();
    QTemporaryDir dir;
    const HostRun run = runHost(QStringLiteral("ip"),
                                {QStringLiteral("netns"), QStringLiteral("exec"), link->nameA(),
                                 QStringLiteral(TAVRIMEX_HOST_EXE), QStringLiteral("-v")},
                                testEnvironment(dir.filePath(QStringLiteral("power.log"))),
                                QStringLiteral("Tavrimex app started"), [](QProcess& p) { p.terminate(); });
    EXPECT_EQ(run.status, QProcess::NormalExit) << run.out.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("[INFO] [Init] Tavrimex app started with arguments: -v")))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("[FINE] [Init]"))) << "-v turns FINE records on";
    EXPECT_TRUE(run.out.contains(QStringLiteral("Tavrimex app shutting down")))
        << "the engine stopped the app";
}

TEST(HostProcess, AnswersEveryChannelMethodThroughTheEngine) {
    HostInstall install(QStringLiteral(TAVRIMEX_PROBE_APP));
    const QString record = install.file(QStringLiteral("power.log"));
    const HostRun run = runHost(install.program(), {QStringLiteral("/startup"), QStringLiteral("two words")},
                                testEnvironment(record));
    const std::string out = run.out.toStdString();
    EXPECT_EQ(run.status, QProcess::NormalExit) << out;
    EXPECT_EQ(run.exitCode, 0) << "closing the window ends the process with 0\n" << out;

    const QStringList expected = {
        QStringLiteral("arguments: [/startup] [two words]"),
        QStringLiteral("window: Tavrimex 500x600 at 10,10 visible=0"), // hidden, at 96 DPI
        QStringLiteral("centerWindow => success true"),
        QStringLiteral("isAppWindowOnTop => success false"), // the host never shows its window
        QStringLiteral("isDisplayOn => success true"),
        QStringLiteral("keepAwake => success true"),
        QStringLiteral("cancelKeepAwake => success true"),
        QStringLiteral("sleep => success true"),
        QStringLiteral("lock => success true"),
        QStringLiteral("restart => success true"),
        QStringLiteral("shutdown => success true"),
        QStringLiteral("logout => success true"),
        QStringLiteral("setDisplayOn => success true"),
        QStringLiteral("isDisplayOn => success false"),
        QStringLiteral("setDisplayOn => error invalidArguments displayOn must be a boolean"),
        QStringLiteral(
            "getNetworkInterfaceAddresses => success [{\"address\":\"127.0.0.1\",\"interfaceName\":\"lo\""),
        QStringLiteral("getWakeOnLanStatus => success {\"status\":"),
        QStringLiteral("Sleep => notImplemented"),
        QStringLiteral("done"),
    };
    qsizetype from = 0;
    for (const QString& line : expected) {
        const qsizetype at = run.out.indexOf(line, from);
        EXPECT_GE(at, 0) << "missing or out of order: " << line.toStdString() << "\n" << out;
        from = at < 0 ? from : at;
    }
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
              QByteArray("keepAwake\ncancelKeepAwake\nsleep\nlock\nrestart\nshutdown\nlogout\n"
                         "setDisplayPower off\n"));
}

TEST(HostProcess, MissingAppLibraryEndsWithCodeOne) {
    HostInstall install(QString{});
    const HostRun run =
        runHost(install.program(), {}, testEnvironment(install.file(QStringLiteral("power.log"))));
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("app.so"))) << run.out.toStdString();
}
