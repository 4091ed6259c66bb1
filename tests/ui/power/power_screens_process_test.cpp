// The power screens as the built app draws them (the test build's host and data/app.so on a
// real X server with OpenGL): the screenshot scenarios of the power road, written into the
// build tree to be looked at, with pixel probes where a colour carries meaning. The app runs
// in a network namespace of its own, so nothing it sends reaches the machine's network.
#include "async_test.h"
#include "netns.h"

#include "ui/theme/theme_builder.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace tavrimex;
using namespace std::chrono_literals;

namespace {

QString missingTool(bool needsXdotool) {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        return QStringLiteral("Xvfb is not installed (Debian package xvfb)");
    }
    if (needsXdotool && QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        return QStringLiteral("xdotool is not installed (Debian package xdotool)");
    }
    return {};
}

// Xvfb on the first free display number, which it reports on a descriptor of ours; ended with
// the test.
class VirtualDisplay {
public:
    ~VirtualDisplay() {
        if (m_xvfb.state() != QProcess::NotRunning) {
            m_xvfb.terminate();
            if (!m_xvfb.waitForFinished(2000)) {
                m_xvfb.kill();
                m_xvfb.waitForFinished(2000);
            }
        }
    }
    bool start() {
        m_xvfb.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                      QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                      QStringLiteral("tcp")});
        QByteArray number;
        test::runLoopUntil(
            [&] {
                number += m_xvfb.readAllStandardOutput();
                return number.contains('\n') || m_xvfb.state() == QProcess::NotRunning;
            },
            10s);
        bool ok = false;
        const int display = number.trimmed().toInt(&ok);
        if (!ok) {
            m_errors = QString::fromUtf8(number + m_xvfb.readAllStandardError());
            return false;
        }
        m_name = QStringLiteral(":%1").arg(display);
        return true;
    }
    const QString& name() const { return m_name; }
    const QString& errors() const { return m_errors; }

private:
    QProcess m_xvfb;
    QString m_name;
    QString m_errors;
};

int freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The app in the namespace, on the display, in its own user folders with discovery off.
class UiApp {
public:
    // `storeText` replaces the settings file's content (an unreadable store).
    UiApp(const QString& netns, const QString& display, const QStringList& arguments,
          const QByteArray& storeText = {}) {
        const QString root = m_home.path();
        QDir().mkpath(root + QStringLiteral("/data/Tavrimex"));
        QFile store(root + QStringLiteral("/data/Tavrimex/settings.json"));
        if (store.open(QIODevice::WriteOnly)) {
            store.write(!storeText.isEmpty()
                            ? storeText
                            : QStringLiteral(R"({"port": %1, "multicast_scan": false, "mdns_scan": false, )"
                                             R"("full_net_scan": false, "close_to_tray": false})")
                                  .arg(freePort())
                                  .toUtf8());
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("TAVRIMEX_POWER_BACKEND"), QStringLiteral("recording"));
        env.insert(QStringLiteral("TAVRIMEX_POWER_RECORD"), root + QStringLiteral("/power.log"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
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
        QStringList command{QStringLiteral("netns"), QStringLiteral("exec"), netns,
                            QStringLiteral(TAVRIMEX_HOST_EXE)};
        command += arguments;
        m_process.start(QStringLiteral("ip"), command);
    }
    ~UiApp() {
        if (!m_finished) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    bool waitFor(const QString& text) {
        return test::runLoopUntil([&] { return m_finished || m_out.contains(text); }, 20s) &&
               m_out.contains(text);
    }
    bool endsCleanly(std::chrono::milliseconds limit = 20s) {
        test::runLoopUntil([&] { return m_finished; }, limit);
        return m_finished && m_status == QProcess::NormalExit && m_code == 0;
    }
    std::string out() const { return m_out.toStdString(); }

private:
    QTemporaryDir m_home;
    QProcess m_process;
    QString m_out;
    bool m_finished = false;
    int m_code = -1;
    QProcess::ExitStatus m_status = QProcess::CrashExit;
};

bool near(QColor a, QColor b, int tolerance = 8) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

class PowerScreensProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString missing = missingTool(false);
        if (!missing.isEmpty()) {
            GTEST_SKIP() << "Power screens process test skipped: " << missing.toStdString();
        }
        TAVRIMEX_SKIP_WITHOUT_NETNS();
        QString error;
        link = test::NetnsPair::create(&error);
        ASSERT_TRUE(link) << error.toStdString();
        ASSERT_TRUE(display.start()) << display.errors().toStdString();
    }
    QImage shoot(const QString& scenario) {
        const QString folder = QStringLiteral(TAVRIMEX_SCREENSHOT_DIR);
        QDir().mkpath(folder);
        const QString file = folder + QStringLiteral("/%1.png").arg(scenario);
        QFile::remove(file);
        UiApp app(link->nameA(), display.name(),
                  {QStringLiteral("--ui-scenario=") + scenario, QStringLiteral("--ui-screenshot=") + file});
        EXPECT_TRUE(app.endsCleanly()) << app.out();
        return QImage(file);
    }
    std::unique_ptr<test::NetnsPair> link;
    VirtualDisplay display;
};

} // namespace

// The sheet of a peer that does not let this computer restart it: its restart tile is drawn
// on the neutral surface of a disabled tile, the lock tile beside it on the accent tint.
TEST_F(PowerScreensProcessTest, TheGridShowsTheActionThePeerRefusesAsNotAllowed) {
    const QImage image = shoot(QStringLiteral("power-grid-light"));
    ASSERT_FALSE(image.isNull());
    ASSERT_GT(image.width(), 460);
    // The sheet's body is 440 wide, centred, on the bottom edge: a grid of four 120 high
    // tiles per row above an 8 px inset, 8 px apart, 8 px in from the body's sides.
    const int left = (image.width() - 440) / 2 + 8;
    const int tile = (440 - 16 - 3 * 8) / 4;
    const int firstRowTop = image.height() - 8 - 120 - 8 - 120;
    const QPoint lock(left + (tile + 8) + 5, firstRowTop + 5);
    const QPoint restart(left + 3 * (tile + 8) + 5, firstRowTop + 5);
    const ColorScheme light = ThemeBuilder(ThemeBuilder::kDefaultSeed).scheme(Brightness::Light);
    const QColor disabled = QColor::fromRgba(light.surfaceContainerHighest);
    const QColor restartSeen = image.pixelColor(restart);
    const QColor lockSeen = image.pixelColor(lock);
    EXPECT_TRUE(near(restartSeen, disabled, 6)) << "restart tile " << restartSeen.name().toStdString()
                                                << ", expected " << disabled.name().toStdString();
    EXPECT_FALSE(near(lockSeen, disabled, 6)) << "lock tile " << lockSeen.name().toStdString();
    // Enabled tiles carry the primary's tint: more red than green in this seed's scheme.
    EXPECT_GT(lockSeen.red() - lockSeen.green(), restartSeen.red() - restartSeen.green());
}

// The other power scenarios are written for looking at; each must at least come out.
TEST_F(PowerScreensProcessTest, EveryPowerScenarioIsWritten) {
    for (const char* name : {"power-tab-light", "power-tab-dark", "power-grid-dark", "power-wake-light",
                             "power-empty-dark", "power-keep-awake-dialog-light"}) {
        SCOPED_TRACE(name);
        const QImage image = shoot(QString::fromLatin1(name));
        EXPECT_FALSE(image.isNull());
    }
}
