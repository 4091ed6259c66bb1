// The built `tavrimex` with the test build of the app library (its test control drives the runs),
// on the offscreen platform: it starts, shows its window, and ends cleanly through each way out.
#include "async_test.h"

#include <QFile>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace std::chrono_literals;

namespace {

// Nothing started from here may reach the real power manager.
const bool kRecordingForEveryChild = qputenv("TAVRIMEX_POWER_BACKEND", "recording");

// The app's discovery stays off the machine's real network: no multicast, no mDNS, no
// sweeps. Only written where the test made no store of its own.
void writeQuietStore(const QString& root) {
    QDir().mkpath(root + QStringLiteral("/data/Tavrimex"));
    QFile store(root + QStringLiteral("/data/Tavrimex/settings.json"));
    if (store.exists() || !store.open(QIODevice::WriteOnly)) {
        return;
    }
    // A port of its own, so that parallel runs never meet each other's server.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    store.write(QStringLiteral(R"({"port": %1, "multicast_scan": false, "mdns_scan": false, "full_net_scan": false})")
                    .arg(probe.serverPort())
                    .toUtf8());
}

// One run of the app in its own user folders.
class AppProcess {
public:
    explicit AppProcess(QStringList args, const QString& home = {}) {
        const QString root = home.isEmpty() ? m_home.path() : home;
        writeQuietStore(root);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TAVRIMEX_POWER_BACKEND"), QStringLiteral("recording"));
        env.insert(QStringLiteral("TAVRIMEX_POWER_RECORD"), root + QStringLiteral("/power.log"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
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
    ASSERT_TRUE(app.waitFor(QStringLiteral("Server started"))) << "the post-frame start-up ran";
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
        // Let the post-frame start-up (server start included) finish before leaving.
        ASSERT_TRUE(app.waitFor(QStringLiteral("Server started"))) << c.what << "\n" << app.out().toStdString();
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

// A port nothing listens on right now, so the app's server does not meet another one.
int freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

TEST(StartupProcessTest, ServesItsPortAndASecondStartBringsTheFirstForward) {
    QTemporaryDir home;
    const int port = freePort();
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("data/Tavrimex"))));
    QFile store(home.filePath(QStringLiteral("data/Tavrimex/settings.json")));
    ASSERT_TRUE(store.open(QIODevice::WriteOnly));
    store.write(QStringLiteral("{\"version\": 2, \"port\": %1, \"multicast_scan\": false, \"mdns_scan\": false, "
                               "\"full_net_scan\": false}")
                    .arg(port)
                    .toUtf8());
    store.close();

    AppProcess first({QStringLiteral("-v")}, home.path());
    ASSERT_TRUE(first.waitFor(kShown)) << first.out().toStdString();
    ASSERT_TRUE(first.waitFor(QStringLiteral("Server started. (Port: %1").arg(port))) << first.out().toStdString();

    // The peer API answers on the port over TLS.
    QSslSocket client;
    client.setPeerVerifyMode(QSslSocket::VerifyNone);
    client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(port));
    QByteArray answer;
    QObject::connect(&client, &QSslSocket::encrypted, [&] {
        client.write("GET /kestro/remote/info HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    });
    QObject::connect(&client, &QSslSocket::readyRead, [&] { answer += client.readAll(); });
    test::runLoopUntil([&] { return answer.contains("\"version\":\"P10\""); }, 10s);
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.toStdString();

    // The same installation started again finds it, brings it forward and ends with code 0.
    AppProcess second({}, home.path());
    EXPECT_TRUE(second.endsCleanly()) << second.out().toStdString();
    EXPECT_TRUE(second.out().contains(QStringLiteral("already running"))) << second.out().toStdString();
    EXPECT_FALSE(second.out().contains(QStringLiteral("Server started")));

    first.send("tray-menu close");
    EXPECT_TRUE(first.endsCleanly()) << first.out().toStdString();
}

} // namespace
