// The built `tavrimex` (the test build of the app library, driven by its test control) on a real
// X server with a real XEmbed notification area: Xvfb with trayer on it. The app runs in a network
// namespace of its own, since its exit announcement goes out even with every discovery switched
// off, and that must not reach the machine's network.
#include "async_test.h"
#include "netns.h"
#include "ui_process_support.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSslSocket>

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
    const QString missing =
        test::missingTool({{"Xvfb", "xvfb"}, {"trayer", "trayer"}, {"xwininfo", "x11-utils"}});
    if (!missing.isEmpty()) {
        GTEST_SKIP() << "tray process test skipped: " << missing.toStdString();
    }
    TAVRIMEX_SKIP_WITHOUT_NETNS();
    QString error;
    const std::unique_ptr<test::NetnsPair> link = test::NetnsPair::create(&error);
    ASSERT_TRUE(link) << error.toStdString();

    test::VirtualDisplay display(QStringLiteral("1024x768x24"));
    ASSERT_TRUE(display.start()) << display.errors().toStdString();
    TrayHost tray(display.name());
    ASSERT_TRUE(tray.waitReady()) << tray.output().toStdString() << windowTree(display.name()).toStdString();
    const PanelContent empty = panelContent(windowTree(display.name()));
    ASSERT_FALSE(empty.holdsApp);

    const int port = test::freePort();
    // Closing to the tray on, the test control reading commands.
    test::AppProcess app({.netns = link->nameA(),
                          .display = display.name(),
                          .port = port,
                          .writeCloseToTray = true,
                          .closeToTray = true,
                          .testControl = true,
                          .waitLimit = 15s,
                          .endLimit = 10s});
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
