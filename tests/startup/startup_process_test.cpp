// The built `tavrimex` with the real app library, on the offscreen platform: it starts, shows its
// window, and ends cleanly through each way out.
#include "async_test.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace std::chrono_literals;

namespace {

// Nothing started from here may reach the real power manager.
const bool kRecordingForEveryChild = qputenv("TAVRIMEX_POWER_BACKEND", "recording");

// One run of the app in its own user folders.
class AppProcess {
public:
    explicit AppProcess(QStringList args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TAVRIMEX_POWER_BACKEND"), QStringLiteral("recording"));
        env.insert(QStringLiteral("TAVRIMEX_POWER_RECORD"), m_home.filePath(QStringLiteral("power.log")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("TAVRIMEX_TEST_CONTROL"), QStringLiteral("1"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_process, &QProcess::readyRead, [this] { m_out += QString::fromUtf8(m_process.readAll()); });
        QObject::connect(&m_process, &QProcess::finished, [this](int code, QProcess::ExitStatus status) {
            m_code = code;
            m_status = status;
            m_finished = true;
        });
        m_process.start(QStringLiteral(TAVRIMEX_HOST_EXE), args);
    }
    ~AppProcess() {
        if (!m_finished) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    bool waitFor(const QString& text) {
        return test::runLoopUntil([&] { return m_finished || m_out.contains(text); }, 15s) && m_out.contains(text);
    }
    void send(const QByteArray& line) { m_process.write(line + '\n'); }
    void terminate() { m_process.terminate(); }
    // True when it ended by itself with code 0.
    bool endsCleanly() {
        test::runLoopUntil([&] { return m_finished; }, 10s);
        return m_finished && m_status == QProcess::NormalExit && m_code == 0;
    }
    const QString& out() const { return m_out; }
    QByteArray settings() const {
        QFile file(m_home.filePath(QStringLiteral("data/Tavrimex/settings.json")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_home;
    QProcess m_process;
    QString m_out;
    bool m_finished = false;
    int m_code = -1;
    QProcess::ExitStatus m_status = QProcess::CrashExit;
};

const QString kShown = QStringLiteral("Start-up complete; window shown");

TEST(StartupProcessTest, VerboseStartShowsTheWindowAndQuitsFromTheTrayMenu) {
    AppProcess app({QStringLiteral("-v")});
    ASSERT_TRUE(app.waitFor(kShown)) << app.out().toStdString();
    ASSERT_TRUE(app.waitFor(QStringLiteral("Skipping the first scan"))) << "the post-frame start-up ran";
    app.send("tray-menu close");
    EXPECT_TRUE(app.endsCleanly()) << app.out().toStdString();
    EXPECT_TRUE(app.out().contains(QStringLiteral("[FINE] [Init]"))) << "-v prints FINE records";
    const QByteArray stored = app.settings();
    EXPECT_TRUE(stored.contains("\"fingerprint\"")) << "the store was created with an identity";
    EXPECT_TRUE(stored.contains("\"version\": 2") || stored.contains("\"version\":2")) << stored.toStdString();
}

TEST(StartupProcessTest, EveryWayOutEndsWithCodeZero) {
    struct Case {
        const char* what;
        QStringList args;
        QByteArray command; // empty: SIGTERM
    };
    const Case cases[] = {
        {"SIGTERM", {}, {}},
        {"closing the window without a tray", {}, "close-window"},
        {"the system's terminate event", {}, "system-event terminate_app"},
        {"a hidden start without a tray, quit", {QStringLiteral("/startup")}, "tray-menu close"},
    };
    for (const Case& c : cases) {
        AppProcess app(c.args);
        ASSERT_TRUE(app.waitFor(kShown)) << c.what << "\n" << app.out().toStdString();
        if (c.command.isEmpty()) {
            app.terminate();
        } else {
            app.send(c.command);
        }
        EXPECT_TRUE(app.endsCleanly()) << c.what << "\n" << app.out().toStdString();
        EXPECT_FALSE(app.out().contains(QStringLiteral("[FINE]"))) << "no FINE records without -v";
        EXPECT_TRUE(app.out().contains(QStringLiteral("Tavrimex app shutting down"))) << c.what;
    }
}

} // namespace
