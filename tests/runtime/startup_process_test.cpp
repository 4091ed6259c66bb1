// The built `tavrimex` with the test build of the app library (its test control drives the runs),
// on the offscreen platform: it starts, shows its window, and ends cleanly through each way out.
#include "async_test.h"
#include "netns.h"
#include "test_certificate.h"
#include "ui_process_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace std::chrono_literals;

namespace {

// Nothing started from here may reach the real power manager.
const bool kRecordingForEveryChild = qputenv("TAVRIMEX_POWER_BACKEND", "recording");

// The namespace every app of this suite runs in (and the test's clients connect from).
QString g_appNetns;

// One run of the app offscreen in the suite's namespace, driven by its test control, in its own
// user folders or the given ones. Its discovery stays off the machine's real network: the quiet
// store is written where the test made no store of its own.
class AppProcess : public test::AppProcess {
public:
    explicit AppProcess(QStringList args, const QString& home = {},
                        QList<std::pair<QString, QString>> environment = {})
        : test::AppProcess(Options{.netns = g_appNetns,
                                   .arguments = std::move(args),
                                   .home = home,
                                   .testControl = true,
                                   .environment = std::move(environment),
                                   .waitLimit = 15s,
                                   .endLimit = 10s}) {}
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
    ASSERT_TRUE(app.waitFor(kShown)) << app.out();
    ASSERT_TRUE(app.waitFor(QStringLiteral("Server started"))) << "the post-frame start-up ran";
    app.send("tray-menu close");
    EXPECT_TRUE(app.endsCleanly()) << app.out();
    EXPECT_TRUE(app.output().contains(QStringLiteral("[FINE] [Init]"))) << "-v prints FINE records";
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
            ASSERT_TRUE(app.waitFor(kShown)) << what << "\n" << app.out();
            if (afterServerStart) {
                ASSERT_TRUE(app.waitFor(QStringLiteral("Server started"))) << what << "\n" << app.out();
            }
            if (c.command.isEmpty()) {
                app.terminate();
            } else {
                app.send(c.command);
            }
            EXPECT_TRUE(app.endsCleanly()) << what << "\n" << app.out();
            EXPECT_FALSE(app.output().contains(QStringLiteral("[FINE]"))) << "no FINE records without -v";
            EXPECT_TRUE(app.output().contains(QStringLiteral("Tavrimex app shutting down"))) << what;
            EXPECT_FALSE(app.output().contains(QStringLiteral("without the exit sequence"))) << what;
        }
    }
}

// What a memory checker or the C library's heap checks print about a fault.
bool reportsAMemoryFault(const QString& output) {
    for (const char* marker :
         {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "corrupted double-linked",
          "double free or corruption", "malloc(): ", "free(): "}) {
        if (output.contains(QLatin1String(marker))) {
            return true;
        }
    }
    return false;
}

// A quit at any moment of the start-up, from the app's first line on, through the window and
// the post-frame steps to the running server, ends with 0 and leaves nothing to a memory
// checker (waits of the start-up once resumed into objects the quit had destroyed). The moments
// are spread evenly, so each run of the suite hits the same phases; under the sanitizers, where
// the start-up is slower, they cover its earlier part more densely.
TEST_F(StartupProcessTest, AQuitAtAnyMomentOfTheStartUpEndsCleanly) {
    struct Way {
        const char* what;
        QByteArray command; // empty: SIGTERM
        const char* from;   // the line the moment counts from
    };
    const Way ways[] = {
        {"SIGTERM", {}, "Tavrimex app started with arguments:"},
        {"SIGTERM after the first frame", {}, "Start-up complete; window shown"},
        {"the tray menu's quit after the first frame", "tray-menu close", "Start-up complete; window shown"},
    };
    for (const Way& way : ways) {
        for (int step = 0; step < 6; ++step) {
            const auto moment = std::chrono::milliseconds(step * step * 40); // 0 to 1 s
            const std::string what = std::string(way.what) + " " + std::to_string(moment.count()) + " ms in";
            AppProcess app({});
            ASSERT_TRUE(app.waitFor(QString::fromLatin1(way.from))) << what << "\n" << app.out();
            test::runLoopFor(moment);
            if (way.command.isEmpty()) {
                app.terminate();
            } else {
                app.send(way.command);
            }
            EXPECT_TRUE(app.endsCleanly()) << what << "\n" << app.out();
            EXPECT_FALSE(reportsAMemoryFault(app.output())) << what << "\n" << app.out();
        }
    }
}

// SIGTERM takes the app's own way out: the exit sequence runs (peers told, keep-awake ended,
// pending writes flushed) and the process ends with 0, well before the host stops waiting.
TEST_F(StartupProcessTest, SigtermRunsTheExitSequenceAndFlushesTheStore) {
    AppProcess app({});
    ASSERT_TRUE(app.waitFor(kShown)) << app.out();
    ASSERT_TRUE(app.waitFor(QStringLiteral("Server started"))) << app.out();
    app.terminate();
    EXPECT_TRUE(app.endsCleanly()) << app.out();
    EXPECT_TRUE(app.output().contains(QStringLiteral("The system asked Tavrimex to end"))) << app.out();
    EXPECT_FALSE(app.output().contains(QStringLiteral("did not end within"))) << app.out();
    EXPECT_TRUE(app.settings().contains("window_dimensions")) << app.settings().toStdString();
}

// Fault: the store wrote and synced its file on the event loop, so a disk whose syncs took 2 s
// held the exit's limits and the host's grace with it: SIGTERM took 2 s to end the app, and at
// 5 s the host gave up after its grace and ended with 1.
TEST_F(StartupProcessTest, SigtermEndsInTimeWhateverTheDiskDoes) {
    for (const int syncMs : {2000, 5000}) {
        SCOPED_TRACE(syncMs);
        QTemporaryDir control;
        const QString delayFile = control.filePath(QStringLiteral("sync-delay"));
        AppProcess app({}, {},
                       {{QStringLiteral("LD_PRELOAD"), QStringLiteral(TAVRIMEX_SLOW_DISK_MODULE)},
                        {QStringLiteral("TAVRIMEX_SLOW_DISK_CONTROL"), delayFile}});
        ASSERT_TRUE(app.waitFor(kShown)) << app.out();
        ASSERT_TRUE(app.waitFor(QStringLiteral("Server started"))) << app.out();
        QFile delay(delayFile);
        ASSERT_TRUE(delay.open(QIODevice::WriteOnly));
        delay.write(QByteArray::number(syncMs));
        delay.close();
        QElapsedTimer clock;
        clock.start();
        app.terminate();
        ASSERT_TRUE(app.endsCleanly(10s)) << app.out();
        // The exit's own bound is 400 ms; the margin is for a loaded machine and stays below
        // the slowest sync, which the exit must not wait for.
        EXPECT_LT(clock.elapsed(), 1500) << app.out();
        QJsonParseError error{};
        const QJsonDocument stored = QJsonDocument::fromJson(app.settings(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << "the file is the last whole one";
        EXPECT_TRUE(stored.object().contains(QStringLiteral("fingerprint"))) << app.settings().toStdString();
    }
}

using test::freePort;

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
    ASSERT_TRUE(first.waitFor(kShown)) << first.out();
    ASSERT_TRUE(first.waitFor(QStringLiteral("Server started. (Port: %1").arg(port))) << first.out();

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
    const QString forward = QStringLiteral("TEST-CONTROL window-shown event");
    EXPECT_FALSE(first.printed(forward)) << "nothing asked the window forward yet";
    AppProcess second({}, home.path());
    EXPECT_TRUE(second.endsCleanly()) << second.out();
    EXPECT_TRUE(second.output().contains(QStringLiteral("already running"))) << second.out();
    EXPECT_FALSE(second.output().contains(QStringLiteral("Server started")));
    EXPECT_TRUE(first.waitFor(forward)) << "the first window came forward\n" << first.out();

    first.send("tray-menu close");
    EXPECT_TRUE(first.endsCleanly()) << first.out();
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
    EXPECT_TRUE(app.endsWith(1)) << app.out();
    EXPECT_TRUE(app.output().contains(
        QStringLiteral("[SEVERE] [Init] Tavrimex cannot start: the settings store in ")))
        << app.out();
    EXPECT_FALSE(app.output().contains(kShown)) << app.out();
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
    ASSERT_TRUE(app.waitFor(QStringLiteral("Server started"))) << app.out();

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
    ASSERT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.toStdString() << app.out();

    app.terminate();
    EXPECT_TRUE(app.endsCleanly()) << app.out();
    const QByteArray stored = app.settings();
    EXPECT_TRUE(stored.contains("app-exit")) << stored.toStdString();
}

} // namespace
