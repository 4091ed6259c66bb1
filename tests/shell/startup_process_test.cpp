// The built `tavrimex` with the test build of the app library (its test control drives the runs),
// on the offscreen platform: it starts, shows its window, and ends cleanly through each way out.
#include "async_test.h"
#include "netns.h"
#include "test_certificate.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSslSocket>
#include <QTcpServer>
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
    store.write(
        QStringLiteral(R"({"port": %1, "multicast_scan": false, "mdns_scan": false, "full_net_scan": false})")
            .arg(probe.serverPort())
            .toUtf8());
}

// One run of the app in its own user folders.
// The namespace every app of this suite runs in (and the test's clients connect from).
QString g_appNetns;

class AppProcess {
public:
    explicit AppProcess(QStringList args, const QString& home = {}) {
        m_root = home.isEmpty() ? m_home.path() : home;
        const QString& root = m_root;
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
        QObject::connect(&m_process, &QProcess::readyRead,
                         [this] { m_out += QString::fromUtf8(m_process.readAll()); });
        QObject::connect(&m_process, &QProcess::finished, [this](int code, QProcess::ExitStatus status) {
            m_code = code;
            m_status = status;
            m_finished = true;
        });
        // Inside the suite's own namespace: even with discovery off the app sends its exit
        // announcement on every interface it has, and there it has only its own link.
        // `ip netns exec` execs the app in place, so signals reach the app itself.
        m_process.start(QStringLiteral("ip"), QStringList{QStringLiteral("netns"), QStringLiteral("exec"),
                                                          g_appNetns, QStringLiteral(TAVRIMEX_HOST_EXE)} +
                                                  args);
    }
    ~AppProcess() {
        if (!m_finished) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    bool waitFor(const QString& text) {
        return test::runLoopUntil([&] { return m_finished || m_out.contains(text); }, 15s) &&
               m_out.contains(text);
    }
    void send(const QByteArray& line) { m_process.write(line + '\n'); }
    void terminate() { m_process.terminate(); }
    // True when it ended by itself with code 0.
    bool endsCleanly() { return endsWith(0); }
    bool endsWith(int code) {
        test::runLoopUntil([&] { return m_finished; }, 10s);
        return m_finished && m_status == QProcess::NormalExit && m_code == code;
    }
    const QString& out() const { return m_out; }
    QByteArray settings() const {
        QFile file(m_root + QStringLiteral("/data/Tavrimex/settings.json"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_home;
    QString m_root;
    QProcess m_process;
    QString m_out;
    bool m_finished = false;
    int m_code = -1;
    QProcess::ExitStatus m_status = QProcess::CrashExit;
};

const QString kShown = QStringLiteral("Start-up complete; window shown");

class StartupProcessTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (test::netnsUnavailableReason().isEmpty()) {
            QString error;
            s_link = test::NetnsPair::create(&error);
            g_appNetns = s_link ? s_link->nameA() : QString();
        }
    }
    static void TearDownTestSuite() {
        s_link.reset();
        g_appNetns.clear();
    }
    void SetUp() override {
        TAVRIMEX_SKIP_WITHOUT_NETNS();
        ASSERT_FALSE(g_appNetns.isEmpty()) << "the suite's namespace could not be made";
    }

    // Starts the app, checks its port answers, then starts it again in the same folders.
    static void startTwiceInOneHome(const QString& showToken);

    static std::unique_ptr<test::NetnsPair> s_link;
};

std::unique_ptr<test::NetnsPair> StartupProcessTest::s_link;

TEST_F(StartupProcessTest, VerboseStartShowsTheWindowAndQuitsFromTheTrayMenu) {
    AppProcess app({QStringLiteral("-v")});
    ASSERT_TRUE(app.waitFor(kShown)) << app.out().toStdString();
    ASSERT_TRUE(app.waitFor(QStringLiteral("Server started"))) << "the post-frame start-up ran";
    app.send("tray-menu close");
    EXPECT_TRUE(app.endsCleanly()) << app.out().toStdString();
    EXPECT_TRUE(app.out().contains(QStringLiteral("[FINE] [Init]"))) << "-v prints FINE records";
    const QByteArray stored = app.settings();
    EXPECT_TRUE(stored.contains("\"fingerprint\"")) << "the store was created with an identity";
    EXPECT_TRUE(stored.contains("\"version\": 2") || stored.contains("\"version\":2"))
        << stored.toStdString();
}

// Each way out, once the start-up is complete and once at once after the window is shown,
// while the post-frame start-up still waits for the server (a terminate event then was once
// dropped and left the process running).
TEST_F(StartupProcessTest, EveryWayOutEndsWithCodeZero) {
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
    for (const bool afterServerStart : {true, false}) {
        for (const Case& c : cases) {
            const std::string what =
                std::string(c.what) + (afterServerStart ? ", server running" : ", while starting");
            AppProcess app(c.args);
            ASSERT_TRUE(app.waitFor(kShown)) << what << "\n" << app.out().toStdString();
            if (afterServerStart) {
                ASSERT_TRUE(app.waitFor(QStringLiteral("Server started"))) << what << "\n"
                                                                           << app.out().toStdString();
            }
            if (c.command.isEmpty()) {
                app.terminate();
            } else {
                app.send(c.command);
            }
            EXPECT_TRUE(app.endsCleanly()) << what << "\n" << app.out().toStdString();
            EXPECT_FALSE(app.out().contains(QStringLiteral("[FINE]"))) << "no FINE records without -v";
            EXPECT_TRUE(app.out().contains(QStringLiteral("Tavrimex app shutting down"))) << what;
            EXPECT_FALSE(app.out().contains(QStringLiteral("without the exit sequence"))) << what;
        }
    }
}

// SIGTERM takes the app's own way out: the exit sequence runs (peers told, keep-awake ended,
// pending writes flushed) and the process ends with 0, well before the host stops waiting.
TEST_F(StartupProcessTest, SigtermRunsTheExitSequenceAndFlushesTheStore) {
    AppProcess app({});
    ASSERT_TRUE(app.waitFor(kShown)) << app.out().toStdString();
    ASSERT_TRUE(app.waitFor(QStringLiteral("Server started"))) << app.out().toStdString();
    app.terminate();
    EXPECT_TRUE(app.endsCleanly()) << app.out().toStdString();
    EXPECT_TRUE(app.out().contains(QStringLiteral("The system asked Tavrimex to end")))
        << app.out().toStdString();
    EXPECT_FALSE(app.out().contains(QStringLiteral("did not end within"))) << app.out().toStdString();
    EXPECT_TRUE(app.settings().contains("window_dimensions")) << app.settings().toStdString();
}

// A port nothing listens on right now, so the app's server does not meet another one.
int freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// With the built-in show token and with one of the user's own (fault: the second start sent
// the built-in token, was refused and ran a second window and tray).
TEST_F(StartupProcessTest, ServesItsPortAndASecondStartBringsTheFirstForward) {
    for (const QString& token : {QString(), QStringLiteral("my.own.token")}) {
        SCOPED_TRACE(token.isEmpty() ? "built-in show token" : "own show token");
        startTwiceInOneHome(token);
    }
}

void StartupProcessTest::startTwiceInOneHome(const QString& showToken) {
    QTemporaryDir home;
    const int port = freePort();
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("data/Tavrimex"))));
    QFile store(home.filePath(QStringLiteral("data/Tavrimex/settings.json")));
    ASSERT_TRUE(store.open(QIODevice::WriteOnly));
    const QString tokenEntry =
        showToken.isEmpty() ? QString() : QStringLiteral(", \"show_token\": \"%1\"").arg(showToken);
    store.write(
        QStringLiteral("{\"version\": 2, \"port\": %1, \"multicast_scan\": false, \"mdns_scan\": false, "
                       "\"full_net_scan\": false%2}")
            .arg(port)
            .arg(tokenEntry)
            .toUtf8());
    store.close();

    AppProcess first({QStringLiteral("-v")}, home.path());
    ASSERT_TRUE(first.waitFor(kShown)) << first.out().toStdString();
    ASSERT_TRUE(first.waitFor(QStringLiteral("Server started. (Port: %1").arg(port)))
        << first.out().toStdString();

    // The peer API answers on the port over TLS.
    QSslSocket client;
    client.setPeerVerifyMode(QSslSocket::VerifyNone);
    {
        test::ScopedNetns inside(g_appNetns);
        client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(port));
    }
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

// Fault: a store that could not be opened ended the process with 0 and nothing shown, as if
// all was well. The settings folder is a plain file here.
TEST_F(StartupProcessTest, AStoreThatCannotBeOpenedEndsWithAFailureAndSaysWhy) {
    QTemporaryDir home;
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("data"))));
    QFile blocker(home.filePath(QStringLiteral("data/Tavrimex")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AppProcess app({}, home.path());
    EXPECT_TRUE(app.endsWith(1)) << app.out().toStdString();
    EXPECT_TRUE(
        app.out().contains(QStringLiteral("[SEVERE] [Init] Tavrimex cannot start: the settings store in ")))
        << app.out().toStdString();
    EXPECT_FALSE(app.out().contains(kShown)) << app.out().toStdString();
}

// A paired peer keeps this computer awake; SIGTERM then ends the keep-awake through the exit
// sequence, and its "app-exit" entry reaches the history in the file before the process ends.
TEST_F(StartupProcessTest, SigtermRecordsTheEndOfAnActiveKeepAwake) {
    QTemporaryDir home;
    const int port = freePort();
    const test::TestCertificate& peer = test::testCertificate();
    const QString pairId = QStringLiteral("0123456789abcdef0123456789abcdef");
    const QString device =
        QStringLiteral(
            "{\"id\":\"%1\",\"fingerprint\":\"%2\",\"ip\":\"127.0.0.1\",\"port\":41285,\"alias\":\"Peer\","
            "\"deviceType\":\"linux\",\"pairId\":\"fedcba9876543210fedcba9876543210\","
            "\"allowedPowerActions\":1022,"
            "\"remoteAllowedPowerActions\":1022,\"hideDevice\":false}")
            .arg(pairId, peer.fingerprint);
    QJsonObject planted{{QStringLiteral("version"), 2},
                        {QStringLiteral("port"), port},
                        {QStringLiteral("devices"), QJsonArray{device}},
                        {QStringLiteral("multicast_scan"), false},
                        {QStringLiteral("mdns_scan"), false},
                        {QStringLiteral("full_net_scan"), false}};
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("data/Tavrimex"))));
    QFile store(home.filePath(QStringLiteral("data/Tavrimex/settings.json")));
    ASSERT_TRUE(store.open(QIODevice::WriteOnly));
    store.write(QJsonDocument(planted).toJson());
    store.close();

    AppProcess app({}, home.path());
    ASSERT_TRUE(app.waitFor(QStringLiteral("Server started"))) << app.out().toStdString();

    QSslSocket client;
    client.setPeerVerifyMode(QSslSocket::VerifyNone);
    client.setPrivateKey(peer.key);
    client.setLocalCertificate(peer.certificate);
    const QByteArray body =
        QStringLiteral(
            "{\"pairId\":\"%1\",\"action\":\"keepAwake\",\"ts\":0,\"confirmed\":false,\"seconds\":600}")
            .arg(pairId)
            .toUtf8();
    QByteArray answer;
    QObject::connect(&client, &QSslSocket::encrypted, [&] {
        client.write(
            "POST /kestro/remote/power/keep-awake HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
            "Content-Type: application/json\r\nContent-Length: " +
            QByteArray::number(body.size()) + "\r\n\r\n" + body);
    });
    QObject::connect(&client, &QSslSocket::readyRead, [&] { answer += client.readAll(); });
    {
        test::ScopedNetns inside(g_appNetns);
        client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(port));
    }
    ASSERT_TRUE(test::runLoopUntil([&] { return answer.contains("\r\n\r\n{"); }, 10s))
        << answer.toStdString();
    ASSERT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.toStdString() << app.out().toStdString();

    app.terminate();
    EXPECT_TRUE(app.endsCleanly()) << app.out().toStdString();
    const QByteArray stored = app.settings();
    EXPECT_TRUE(stored.contains("app-exit")) << stored.toStdString();
}

} // namespace
