// The built app (the test build's host and data/app.so) on a real X server with OpenGL, in a
// network namespace of its own: a first start opens the welcome wizard by itself, and the
// network log page and language dialog open as the settings page opens them. Each picture is
// kept in the build tree to be looked at; a few pixels are checked here.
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

// Xvfb on the first free display number, which it reports on a descriptor of ours.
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
            return false;
        }
        m_name = QStringLiteral(":%1").arg(display);
        return true;
    }
    const QString& name() const { return m_name; }

private:
    QProcess m_xvfb;
    QString m_name;
};

int freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The app in the namespace, on the display, in its own user folders with discovery off.
class UiApp {
public:
    UiApp(const QString& netns, const QString& display, const QStringList& arguments, bool welcomeCompleted) {
        const QString root = m_home.path();
        QDir().mkpath(root + QStringLiteral("/data/Tavrimex"));
        QFile store(root + QStringLiteral("/data/Tavrimex/settings.json"));
        if (store.open(QIODevice::WriteOnly)) {
            store.write(
                QStringLiteral(R"({"port": %1, "multicast_scan": false, "mdns_scan": false, )"
                               R"("full_net_scan": false, "close_to_tray": false%2})")
                    .arg(freePort())
                    .arg(welcomeCompleted ? QStringLiteral(R"(, "welcome_completed": true)") : QString())
                    .toUtf8());
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("TAVRIMEX_POWER_BACKEND"), QStringLiteral("recording"));
        env.insert(QStringLiteral("TAVRIMEX_POWER_RECORD"), root + QStringLiteral("/power.log"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
        env.insert(QStringLiteral("HOME"), root);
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
    bool endsCleanly() {
        test::runLoopUntil([&] { return m_finished; }, 30s);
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

QColor role(Brightness brightness, Argb ColorScheme::*member) {
    return QColor::fromRgba(ThemeBuilder(ThemeBuilder::kDefaultSeed).scheme(brightness).*member);
}

bool near(QColor a, QColor b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

TEST(NetlogProcessTest, TheWizardNetworkLogAndLanguageScreensAsTheyLook) {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    }
    TAVRIMEX_SKIP_WITHOUT_NETNS();
    QString error;
    const std::unique_ptr<test::NetnsPair> link = test::NetnsPair::create(&error);
    ASSERT_TRUE(link) << error.toStdString();
    VirtualDisplay display;
    ASSERT_TRUE(display.start());

    const QString folder = QStringLiteral(TAVRIMEX_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    const struct {
        const char* scenario;
        // A store that finished the wizard once: the wizard only opens when asked for.
        bool welcomeCompleted;
        // The colour expected at a point of the picture, in fractions of its size.
        double x, y;
        QColor expected;
    } rows[] = {
        // A first start: the wizard is up by itself, its button along the bottom.
        {"welcome-light", false, 0.5, 0.955, role(Brightness::Light, &ColorScheme::primary)},
        {"welcome-dark", false, 0.5, 0.955, role(Brightness::Dark, &ColorScheme::primary)},
        // Opened again from the settings page, on the last page.
        {"welcome-last-light", true, 0.5, 0.955, role(Brightness::Light, &ColorScheme::primary)},
        // The page over the whole window, its plain surface below the content.
        {"netlog-light", false, 0.5, 0.98, role(Brightness::Light, &ColorScheme::surface)},
        {"netlog-info-dark", true, 0.02, 0.98, role(Brightness::Dark, &ColorScheme::surface)},
        // Scrolled to Copy and Reset after a reset: the restart note below them.
        {"netlog-info-end-light", false, 0.02, 0.98, role(Brightness::Light, &ColorScheme::surface)},
        // The selector's list of the 22 languages, each with its badge.
        {"welcome-languages-dark", false, -1, -1, {}},
        {"language-light", true, -1, -1, {}},
        {"language-system-dark", true, -1, -1, {}},
        {"language-export-light", true, -1, -1, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.scenario);
        const QString file = folder + QStringLiteral("/%1.png").arg(QString::fromLatin1(row.scenario));
        QFile::remove(file);
        UiApp app(link->nameA(), display.name(),
                  {QStringLiteral("--ui-scenario=%1").arg(QString::fromLatin1(row.scenario)),
                   QStringLiteral("--ui-screenshot=") + file},
                  row.welcomeCompleted);
        ASSERT_TRUE(app.endsCleanly()) << app.out();
        const QImage image(file);
        ASSERT_FALSE(image.isNull()) << app.out();
        if (row.x < 0) {
            continue;
        }
        const QColor seen = image.pixelColor(int(row.x * image.width()), int(row.y * image.height()));
        EXPECT_TRUE(near(seen, row.expected, 10))
            << "got " << seen.name().toStdString() << ", expected " << row.expected.name().toStdString();
    }
}
