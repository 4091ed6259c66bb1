// The power screens as the built app draws them (the test build's host and data/app.so on a
// real X server with OpenGL): the screenshot scenarios of the power road, written into the
// build tree to be looked at, with pixel probes where a colour carries meaning. The app runs
// in a network namespace of its own, so nothing it sends reaches the machine's network.
#include "async_test.h"
#include "netns.h"
#include "ui_colour_probe.h"
#include "ui_process_support.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>

using namespace tavrimex;
using namespace std::chrono_literals;

namespace {

using test::near;
using test::VirtualDisplay;
using UiApp = test::AppProcess;

class PowerScreensProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString missing = test::missingTool({{"Xvfb", "xvfb"}});
        if (!missing.isEmpty()) {
            GTEST_SKIP() << "Power screens process test skipped: " << missing.toStdString();
        }
        TAVRIMEX_SKIP_WITHOUT_NETNS();
        QString error;
        link = test::NetnsPair::create(&error);
        ASSERT_TRUE(link) << error.toStdString();
        ASSERT_TRUE(display.start()) << display.errors().toStdString();
    }
    // The picture of the scenario; `port` is the app's own (0: a free one).
    QImage shoot(const QString& scenario, int port = 0) {
        const QString folder = QStringLiteral(TAVRIMEX_SCREENSHOT_DIR);
        QDir().mkpath(folder);
        const QString file =
            folder + QStringLiteral("/%1%2.png").arg(scenario, port ? QStringLiteral("-port") : QString());
        QFile::remove(file);
        UiApp::Options options;
        options.netns = link->nameA();
        options.display = display.name();
        options.port = port;
        options.arguments = {QStringLiteral("--ui-scenario=") + scenario,
                             QStringLiteral("--ui-screenshot=") + file};
        UiApp app(options);
        EXPECT_TRUE(app.endsCleanly()) << app.out();
        return QImage(file);
    }
    std::unique_ptr<test::NetnsPair> link;
    VirtualDisplay display;
};

} // namespace

// The sheet of a peer that does not let this computer restart it: its restart tile is drawn
// on the neutral surface of a disabled tile, the lock tile beside it on the accent tint.
namespace {

// The grid's restart tile on the neutral surface of a disabled tile, the lock tile on the
// accent tint: the sheet shows the online device's actions, not its wake form.
void expectGridWithRestartRefused(const QImage& image) {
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

} // namespace

TEST_F(PowerScreensProcessTest, TheGridShowsTheActionThePeerRefusesAsNotAllowed) {
    expectGridWithRestartRefused(shoot(QStringLiteral("power-grid-light")));
}

// Pins: with the app's own server on 41285, the port of the fixture's peer, the server won the
// race for it, answered the sheet's queries as a stranger, and the peer was dropped: the
// picture showed the wake form.
TEST_F(PowerScreensProcessTest, TheGridScenarioShowsTheGridWhenTheAppHasThePeersPort) {
    expectGridWithRestartRefused(shoot(QStringLiteral("power-grid-light"), 41285));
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
