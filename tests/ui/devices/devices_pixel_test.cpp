// The devices screens as the built app draws them on an X server with OpenGL: the screenshot
// mode writes each devices scenario as a PNG (kept in the build tree to be looked at), and
// pixel probes check what must be seen: the pairing page's green Approve and red Decline,
// the dark theme's dark surface, and no script errors on the way. The app runs in a
// network namespace of its own with discovery off, so it sends nothing anywhere.
#include "async_test.h"
#include "netns.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace std::chrono_literals;

namespace {

// The scenario as a picture; an empty image (with the app's output in `log`) when it failed.
QImage shoot(const QString& netns, const QString& scenario, QString* log) {
    QTemporaryDir home;
    QDir().mkpath(home.filePath(QStringLiteral("data/Tavrimex")));
    QFile store(home.filePath(QStringLiteral("data/Tavrimex/settings.json")));
    if (store.open(QIODevice::WriteOnly)) {
        store.write(R"({"version": 2, "multicast_scan": false, "mdns_scan": false, "full_net_scan": false,
                        "welcome_completed": true, "close_to_tray": false})");
        store.close();
    }
    QDir().mkpath(QStringLiteral(TAVRIMEX_SCREENSHOT_DIR));
    const QString file = QStringLiteral(TAVRIMEX_SCREENSHOT_DIR "/") + scenario + QStringLiteral(".png");
    QFile::remove(file);
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("TAVRIMEX_POWER_BACKEND"), QStringLiteral("recording"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QStringLiteral("ip"),
              {QStringLiteral("netns"), QStringLiteral("exec"), netns, QStringLiteral(TAVRIMEX_HOST_EXE),
               QStringLiteral("--ui-scenario=") + scenario, QStringLiteral("--ui-screenshot=") + file});
    test::runLoopUntil([&] { return app.state() == QProcess::NotRunning; }, 40s);
    if (app.state() != QProcess::NotRunning) {
        app.kill();
        app.waitForFinished(3000);
    }
    *log = QString::fromUtf8(app.readAll());
    return QImage(file);
}

bool near(QRgb pixel, int r, int g, int b) {
    return std::abs(qRed(pixel) - r) < 12 && std::abs(qGreen(pixel) - g) < 12 &&
           std::abs(qBlue(pixel) - b) < 12;
}

int countNear(const QImage& image, int r, int g, int b) {
    int count = 0;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            count += near(image.pixel(x, y), r, g, b) ? 1 : 0;
        }
    }
    return count;
}

double meanLightness(const QImage& image) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            sum += QColor(image.pixel(x, y)).lightnessF();
            ++n;
        }
    }
    return n ? sum / n : 0;
}

class DevicesPixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "no X display (run under xvfb-run)";
        }
        TAVRIMEX_SKIP_WITHOUT_NETNS();
        QString error;
        link = test::NetnsPair::create(&error);
        ASSERT_TRUE(link) << error.toStdString();
    }
    std::unique_ptr<test::NetnsPair> link;
};

TEST_F(DevicesPixelTest, EveryDevicesScenarioDrawsWhatItMustShow) {
    struct Row {
        const char* scenario;
        bool dark;
        bool decisions; // the pairing page's two buttons
    };
    const Row rows[] = {
        {"devices-light", false, false},
        {"devices-dark", true, false},
        {"devices-empty-light", false, false},
        {"devices-allowed-light", false, false},
        {"devices-nearby-light", false, false},
        {"devices-address-light", false, false},
        {"devices-pairing-light", false, true},
        {"devices-pairing-dark", true, true},
        {"devices-pairing-expired-light", false, true},
        {"devices-pairing-compact-light", false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scenario);
        QString log;
        const QImage image = shoot(link->nameA(), QString::fromLatin1(row.scenario), &log);
        ASSERT_FALSE(image.isNull()) << log.toStdString();
        if (row.dark) {
            EXPECT_LT(meanLightness(image), 0.3);
        } else {
            EXPECT_GT(meanLightness(image), 0.6);
        }
        const int green = countNear(image, 76, 175, 80);
        const int red = countNear(image, 244, 67, 54);
        if (row.decisions) {
            // Two large buttons: thousands of samples each, not a stray pixel.
            EXPECT_GT(green, 2000);
            EXPECT_GT(red, 2000);
        } else {
            EXPECT_LT(green, 50);
        }
        EXPECT_FALSE(log.contains(QStringLiteral("ReferenceError")) ||
                     log.contains(QStringLiteral("TypeError")) ||
                     log.contains(QStringLiteral("Binding loop")))
            << log.toStdString();
    }
}

} // namespace
