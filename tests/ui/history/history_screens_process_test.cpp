// The history screens as the built app draws them on a real X server with OpenGL: each
// history scenario stores its fixture entries and favourites through the real holders and is
// written as a PNG (kept in the build tree to be looked at); pixel probes check the parts that
// carry meaning. The app runs in a network namespace of its own.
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

int freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Xvfb on the first free display number, ended with the test.
class Display {
public:
    ~Display() {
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
        m_name = QStringLiteral(":%1").arg(display);
        return ok;
    }
    const QString& name() const { return m_name; }

private:
    QProcess m_xvfb;
    QString m_name;
};

// One run of the test build's app in a scenario, in its own user folders, discovery off;
// true when it wrote the picture and ended cleanly.
bool shoot(const QString& netns, const QString& display, const QString& scenario, const QString& file,
           std::string* out) {
    QTemporaryDir home;
    QDir().mkpath(home.path() + QStringLiteral("/data/Tavrimex"));
    QFile store(home.path() + QStringLiteral("/data/Tavrimex/settings.json"));
    if (store.open(QIODevice::WriteOnly)) {
        store.write(QStringLiteral(R"({"port": %1, "multicast_scan": false, "mdns_scan": false, )"
                                   R"("full_net_scan": false, "close_to_tray": false})")
                        .arg(freePort())
                        .toUtf8());
        store.close();
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("TAVRIMEX_POWER_BACKEND"), QStringLiteral("recording"));
    env.insert(QStringLiteral("TAVRIMEX_POWER_RECORD"), home.path() + QStringLiteral("/power.log"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QStringLiteral("ip"),
              {QStringLiteral("netns"), QStringLiteral("exec"), netns, QStringLiteral(TAVRIMEX_HOST_EXE),
               QStringLiteral("--ui-scenario=") + scenario, QStringLiteral("--ui-screenshot=") + file});
    const bool finished = app.waitForFinished(30000);
    *out = app.readAll().toStdString();
    if (!finished) {
        app.kill();
        app.waitForFinished(2000);
        return false;
    }
    return app.exitStatus() == QProcess::NormalExit && app.exitCode() == 0 && QFile::exists(file);
}

QColor role(Brightness brightness, Argb ColorScheme::*member) {
    return QColor::fromRgba(ThemeBuilder(ThemeBuilder::kDefaultSeed).scheme(brightness).*member);
}

bool near(QColor a, QColor b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(HistoryScreensProcess, ScenariosShowTheSelectionBarChipsAndDetails) {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    }
    TAVRIMEX_SKIP_WITHOUT_NETNS();
    QString error;
    const std::unique_ptr<test::NetnsPair> link = test::NetnsPair::create(&error);
    ASSERT_TRUE(link) << error.toStdString();
    Display display;
    ASSERT_TRUE(display.start());
    const QString folder = QStringLiteral(TAVRIMEX_SCREENSHOT_DIR);
    QDir().mkpath(folder);

    const struct {
        const char* scenario;
        // A point given in pixels from the picture's bottom edge and as a fraction of its width.
        double x;
        int fromBottom;
        QColor expected;
        // Whether the point must show that colour, or must not.
        bool shows;
    } rows[] = {
        // The selection bar floats 16 px above the bottom, 56 px high, in the primary colour
        // (light) or the primary container (dark); the probe sits right of its count.
        {"history-light", 0.7, 16 + 28, role(Brightness::Light, &ColorScheme::primary), true},
        {"history-dark", 0.7, 16 + 28, role(Brightness::Dark, &ColorScheme::primaryContainer), true},
        // Outside selection mode there is no bar.
        {"history-browse-light", 0.7, 16 + 28, role(Brightness::Light, &ColorScheme::primary), false},
        {"history-empty-light", 0.7, 16 + 28, role(Brightness::Light, &ColorScheme::primary), false},
        // The details sheet's body along the bottom, in the surface container.
        {"history-details-light", 0.5, 4, role(Brightness::Light, &ColorScheme::surfaceContainer), true},
        {"history-details-dark", 0.5, 4, role(Brightness::Dark, &ColorScheme::surfaceContainer), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.scenario);
        const QString file = folder + QStringLiteral("/%1.png").arg(QString::fromLatin1(row.scenario));
        QFile::remove(file);
        std::string out;
        ASSERT_TRUE(shoot(link->nameA(), display.name(), QString::fromLatin1(row.scenario), file, &out))
            << out;
        const QImage image(file);
        ASSERT_GT(image.width(), 200) << out;
        ASSERT_GT(image.height(), 200) << out;
        const QColor seen = image.pixelColor(int(row.x * image.width()), image.height() - row.fromBottom);
        EXPECT_EQ(near(seen, row.expected, 10), row.shows)
            << "got " << seen.name().toStdString() << ", expected " << (row.shows ? "" : "anything but ")
            << row.expected.name().toStdString();
    }
}

} // namespace
