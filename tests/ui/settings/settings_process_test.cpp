// The settings screens as the built app draws them on a real X server with OpenGL: each
// scenario is written as a PNG (kept in the build tree to be looked at) and probed for the
// colours that carry meaning. The app runs in a network namespace of its own. The display
// and app helpers follow tests/ui/ui_process_test.cpp.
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

QString missingTool() {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        return QStringLiteral("Xvfb is not installed (Debian package xvfb)");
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

// The custom accent the scenarios store.
constexpr Argb kTeal = 0xFF00897B;

QColor role(Brightness brightness, Argb ColorScheme::*member) {
    return QColor::fromRgba(ThemeBuilder(kTeal).scheme(brightness).*member);
}

bool near(QColor a, QColor b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// How many pixels of the picture have (about) this colour.
int pixelsNear(const QImage& image, QColor color, int tolerance = 6) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += near(image.pixelColor(x, y), color, tolerance) ? 1 : 0;
        }
    }
    return count;
}

class SettingsProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString missing = missingTool();
        if (!missing.isEmpty()) {
            GTEST_SKIP() << "settings process test skipped: " << missing.toStdString();
        }
        TAVRIMEX_SKIP_WITHOUT_NETNS();
        QString error;
        link = test::NetnsPair::create(&error);
        ASSERT_TRUE(link) << error.toStdString();
        ASSERT_TRUE(display.start()) << display.errors().toStdString();
    }
    QImage shot(const char* scenario) {
        const QString folder = QStringLiteral(TAVRIMEX_SCREENSHOT_DIR);
        QDir().mkpath(folder);
        const QString file = folder + QStringLiteral("/%1.png").arg(QString::fromLatin1(scenario));
        QFile::remove(file);
        UiApp app(link->nameA(), display.name(),
                  {QStringLiteral("--ui-scenario=%1").arg(QString::fromLatin1(scenario)),
                   QStringLiteral("--ui-screenshot=") + file});
        EXPECT_TRUE(app.endsCleanly()) << app.out();
        return QImage(file);
    }
    std::unique_ptr<test::NetnsPair> link;
    VirtualDisplay display;
};

TEST_F(SettingsProcessTest, TheCustomAccentThemesThePageAndFillsItsSwatch) {
    // The accent row's round swatch shows the stored colour itself, in both brightnesses;
    // the switches that are on take the primary colour of the scheme built from it.
    for (const auto& [scenario, brightness] : {std::pair{"settings-end-light", Brightness::Light},
                                               std::pair{"settings-end-dark", Brightness::Dark}}) {
        SCOPED_TRACE(scenario);
        const QImage image = shot(scenario);
        ASSERT_FALSE(image.isNull());
        EXPECT_GT(pixelsNear(image, QColor::fromRgba(kTeal), 3), 1000);
        EXPECT_GT(pixelsNear(image, role(brightness, &ColorScheme::primary)), 300);
    }
    // The page's top has no swatch: the probe finds the swatch, not a look-alike.
    const QImage top = shot("settings-light");
    ASSERT_FALSE(top.isNull());
    EXPECT_LT(pixelsNear(top, QColor::fromRgba(kTeal), 3), 200);
}

TEST_F(SettingsProcessTest, TheDialogsAreDrawnOnTheirSurface) {
    for (const auto& [scenario, brightness] : {std::pair{"settings-network-light", Brightness::Light},
                                               std::pair{"settings-network-dark", Brightness::Dark},
                                               std::pair{"settings-color-light", Brightness::Light},
                                               std::pair{"settings-color-dark", Brightness::Dark}}) {
        SCOPED_TRACE(scenario);
        const QImage image = shot(scenario);
        ASSERT_FALSE(image.isNull());
        EXPECT_GT(pixelsNear(image, role(brightness, &ColorScheme::surfaceContainer), 3), 20000);
    }
}

} // namespace
