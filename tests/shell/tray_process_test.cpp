// The built `tavrimex` (the test build of the app library, driven by its test control) on a real
// X server with a real XEmbed notification area: Xvfb with trayer on it. The app runs in a network
// namespace of its own, since its exit announcement goes out even with every discovery switched
// off, and that must not reach the machine's network.
#include "async_test.h"
#include "netns.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace tavrimex;
using namespace std::chrono_literals;

namespace {

const QString kShown = QStringLiteral("Start-up complete; window shown");
const QString kTrayIconShown = QStringLiteral("[TrayHelper] Tray icon shown");
// The WM_CLASS the app's windows carry, the tray icon's window included.
const QString kAppClass = QStringLiteral(R"(("tavrimex" "tavrimex"))");
const QString kPanelClass = QStringLiteral(R"(("panel" "trayer"))");

// What this test needs and the machine may lack, or an empty text.
QString missingTool() {
    const struct {
        const char* program;
        const char* package;
    } tools[] = {{"Xvfb", "xvfb"}, {"trayer", "trayer"}, {"xwininfo", "x11-utils"}};
    for (const auto& tool : tools) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool.program)).isEmpty()) {
            return QStringLiteral("%1 is not installed (Debian package %2)")
                .arg(QString::fromLatin1(tool.program), QString::fromLatin1(tool.package));
        }
    }
    return {};
}

// A helper program that lives as long as the test: ended on destruction with bounded waits,
// killed when it ignores the request.
class Helper {
public:
    Helper() { m_process.setProcessChannelMode(QProcess::MergedChannels); }
    ~Helper() {
        if (m_process.state() == QProcess::NotRunning) {
            return;
        }
        m_process.terminate();
        if (!m_process.waitForFinished(2000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    QProcess& process() { return m_process; }
    bool running() const { return m_process.state() != QProcess::NotRunning; }

private:
    QProcess m_process;
};

// Xvfb on the first free display number, which it reports on a descriptor of ours.
class VirtualDisplay {
public:
    bool start() {
        QProcess& process = m_xvfb.process();
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                       QStringLiteral("tcp")});
        // The number comes once the server accepts clients.
        QByteArray number;
        test::runLoopUntil(
            [&] {
                number += process.readAllStandardOutput();
                return number.contains('\n') || !m_xvfb.running();
            },
            10s);
        bool ok = false;
        const int display = number.trimmed().toInt(&ok);
        if (!ok || !m_xvfb.running()) {
            m_errors = QString::fromUtf8(number + process.readAllStandardError());
            return false;
        }
        m_name = QStringLiteral(":%1").arg(display);
        return true;
    }
    const QString& name() const { return m_name; }
    const QString& errors() const { return m_errors; }

private:
    Helper m_xvfb;
    QString m_name;
    QString m_errors;
};

QString windowTree(const QString& display) {
    QString tree;
    test::runCommand(QStringLiteral("xwininfo"),
                     {QStringLiteral("-display"), display, QStringLiteral("-root"), QStringLiteral("-tree")},
                     &tree, 5000);
    return tree;
}

int indentOf(const QString& line) {
    int spaces = 0;
    while (spaces < line.size() && line.at(spaces) == u' ') {
        ++spaces;
    }
    return spaces;
}

// What trayer's panel window holds: its direct children (one wrapper per docked icon besides
// one of its own) and whether one of the windows below it is the app's.
struct PanelContent {
    bool found = false;
    int children = 0;
    bool holdsApp = false;
};

PanelContent panelContent(const QString& tree) {
    static const QRegularExpression childCount(QStringLiteral(R"(^\s*(\d+) child(ren)?:)"));
    const QStringList lines = tree.split(u'\n');
    PanelContent panel;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].contains(kPanelClass)) {
            continue;
        }
        panel.found = true;
        const int indent = indentOf(lines[i]);
        for (qsizetype j = i + 1; j < lines.size() && indentOf(lines[j]) > indent; ++j) {
            if (j == i + 1) {
                const QRegularExpressionMatch match = childCount.match(lines[j]);
                panel.children = match.hasMatch() ? match.captured(1).toInt() : 0;
            }
            panel.holdsApp = panel.holdsApp || lines[j].contains(kAppClass);
        }
        break;
    }
    return panel;
}

// The app's main window: the first window of its class right below the root (the tray icon's
// window sits deeper, inside the panel).
QString appWindowId(const QString& tree) {
    const QStringList lines = tree.split(u'\n');
    int rootChildIndent = -1;
    for (const QString& line : lines) {
        if (!line.trimmed().startsWith(QStringLiteral("0x"))) {
            continue;
        }
        const int indent = indentOf(line);
        if (rootChildIndent < 0) {
            rootChildIndent = indent;
        }
        if (indent == rootChildIndent && line.contains(kAppClass)) {
            return line.trimmed().section(u' ', 0, 0);
        }
    }
    return {};
}

// "IsViewable", "IsUnMapped" (hidden) or empty when there is no such window.
QString mapState(const QString& display, const QString& windowId) {
    QString info;
    if (windowId.isEmpty() ||
        !test::runCommand(QStringLiteral("xwininfo"),
                          {QStringLiteral("-display"), display, QStringLiteral("-id"), windowId}, &info,
                          5000)) {
        return {};
    }
    static const QRegularExpression state(QStringLiteral(R"(Map State:\s*(\w+))"));
    return state.match(info).captured(1);
}

// trayer docked at the top edge; ready once its panel window exists.
class TrayHost {
public:
    explicit TrayHost(const QString& display) : m_display(display) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        m_trayer.process().setProcessEnvironment(env);
        m_trayer.process().start(QStringLiteral("trayer"),
                                 {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                                  QStringLiteral("right"), QStringLiteral("--widthtype"),
                                  QStringLiteral("request"), QStringLiteral("--height"),
                                  QStringLiteral("24")});
    }
    bool waitReady() {
        return test::runLoopUntil(
                   [&] { return !m_trayer.running() || panelContent(windowTree(m_display)).found; }, 10s) &&
               m_trayer.running();
    }
    QString output() { return QString::fromUtf8(m_trayer.process().readAll()); }

private:
    QString m_display;
    Helper m_trayer;
};

int freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The app in the namespace, on the display, in its own user folders with discovery off.
class TrayApp {
public:
    TrayApp(const QString& netns, const QString& display, int port) {
        const QString root = m_home.path();
        QDir().mkpath(root + QStringLiteral("/data/Tavrimex"));
        QFile store(root + QStringLiteral("/data/Tavrimex/settings.json"));
        if (store.open(QIODevice::WriteOnly)) {
            store.write(QStringLiteral(R"({"port": %1, "multicast_scan": false, "mdns_scan": false, )"
                                       R"("full_net_scan": false, "close_to_tray": true})")
                            .arg(port)
                            .toUtf8());
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("TAVRIMEX_POWER_BACKEND"), QStringLiteral("recording"));
        env.insert(QStringLiteral("TAVRIMEX_POWER_RECORD"), root + QStringLiteral("/power.log"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
        env.insert(QStringLiteral("TAVRIMEX_TEST_CONTROL"), QStringLiteral("1"));
        // The icon must go through XEmbed, not a session bus's notifier items, and no
        // Wayland session of the machine may take the window.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_process, &QProcess::readyRead,
                         [this] { m_out += QString::fromUtf8(m_process.readAll()); });
        QObject::connect(&m_process, &QProcess::finished, [this](int code, QProcess::ExitStatus status) {
            m_code = code;
            m_status = status;
            m_finished = true;
        });
        // `ip netns exec` execs the program in place, so the process is the app itself.
        m_process.start(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("exec"), netns,
                                               QStringLiteral(TAVRIMEX_HOST_EXE)});
    }
    ~TrayApp() {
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
    bool finished() const { return m_finished; }
    bool endsCleanly() {
        test::runLoopUntil([&] { return m_finished; }, 10s);
        return m_finished && m_status == QProcess::NormalExit && m_code == 0;
    }
    std::string out() const { return m_out.toStdString(); }
    bool printed(const QString& text) const { return m_out.contains(text); }

private:
    QTemporaryDir m_home;
    QProcess m_process;
    QString m_out;
    bool m_finished = false;
    int m_code = -1;
    QProcess::ExitStatus m_status = QProcess::CrashExit;
};

// The peer API's info answer from inside the namespace; empty when nothing answered.
QByteArray infoAnswer(const QString& netns, int port) {
    std::unique_ptr<QSslSocket> client;
    {
        // The socket belongs to the namespace it was opened in.
        test::ScopedNetns inside(netns);
        if (!inside.ok()) {
            return {};
        }
        client = std::make_unique<QSslSocket>();
        client->setPeerVerifyMode(QSslSocket::VerifyNone);
        client->connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(port));
    }
    QByteArray answer;
    QObject::connect(client.get(), &QSslSocket::encrypted, client.get(), [&] {
        client->write("GET /kestro/remote/info HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    });
    QObject::connect(client.get(), &QSslSocket::readyRead, client.get(),
                     [&] { answer += client->readAll(); });
    test::runLoopUntil([&] { return client->state() == QAbstractSocket::UnconnectedState; }, 10s);
    answer += client->readAll();
    return answer;
}

TEST(TrayProcessTest, TrayIconIsEmbeddedClosingHidesToTheTrayAndTheTrayMenuQuits) {
    const QString missing = missingTool();
    if (!missing.isEmpty()) {
        GTEST_SKIP() << "tray process test skipped: " << missing.toStdString();
    }
    TAVRIMEX_SKIP_WITHOUT_NETNS();
    QString error;
    const std::unique_ptr<test::NetnsPair> link = test::NetnsPair::create(&error);
    ASSERT_TRUE(link) << error.toStdString();

    VirtualDisplay display;
    ASSERT_TRUE(display.start()) << display.errors().toStdString();
    TrayHost tray(display.name());
    ASSERT_TRUE(tray.waitReady()) << tray.output().toStdString() << windowTree(display.name()).toStdString();
    const PanelContent empty = panelContent(windowTree(display.name()));
    ASSERT_FALSE(empty.holdsApp);

    const int port = freePort();
    TrayApp app(link->nameA(), display.name(), port);
    ASSERT_TRUE(app.waitFor(kShown)) << app.out();
    ASSERT_TRUE(app.waitFor(kTrayIconShown)) << app.out();
    EXPECT_FALSE(app.printed(QStringLiteral("Failed to init tray"))) << app.out();

    // The panel really docked the icon: one more wrapper, with the app's icon window inside.
    QString tree;
    EXPECT_TRUE(test::runLoopUntil(
        [&] {
            tree = windowTree(display.name());
            const PanelContent panel = panelContent(tree);
            return panel.holdsApp && panel.children == empty.children + 1;
        },
        10s))
        << tree.toStdString();
    const QString window = appWindowId(tree);
    ASSERT_FALSE(window.isEmpty()) << tree.toStdString();
    EXPECT_EQ(mapState(display.name(), window), QStringLiteral("IsViewable"));

    ASSERT_TRUE(app.waitFor(QStringLiteral("Server started. (Port: %1").arg(port))) << app.out();
    EXPECT_TRUE(infoAnswer(link->nameA(), port).startsWith("HTTP/1.1 200")) << app.out();

    // With the icon in the panel, closing the window only hides it: the app goes on running,
    // and the tray brings the window back.
    app.send("close-window");
    EXPECT_TRUE(test::runLoopUntil(
        [&] { return mapState(display.name(), window) == QStringLiteral("IsUnMapped"); }, 10s));
    // The close flow decides between hiding and exiting once the window's bounds are saved
    // (within a quarter second); an exit would have begun well within this second.
    test::runLoopFor(1s);
    EXPECT_FALSE(app.finished()) << app.out();
    EXPECT_FALSE(app.printed(QStringLiteral("Tavrimex app shutting down"))) << app.out();
    EXPECT_TRUE(panelContent(windowTree(display.name())).holdsApp);
    app.send("tray-menu open");
    EXPECT_TRUE(test::runLoopUntil(
        [&] { return mapState(display.name(), window) == QStringLiteral("IsViewable"); }, 10s));

    // The menu's quit item runs the exit sequence, and the icon leaves the panel.
    app.send("tray-menu close");
    EXPECT_TRUE(app.endsCleanly()) << app.out();
    EXPECT_TRUE(app.printed(QStringLiteral("Tavrimex app shutting down"))) << app.out();
    EXPECT_FALSE(app.printed(QStringLiteral("without the exit sequence"))) << app.out();
    EXPECT_TRUE(test::runLoopUntil([&] { return !panelContent(windowTree(display.name())).holdsApp; }, 5s))
        << windowTree(display.name()).toStdString();
}

} // namespace
