// The settings screens as the built app draws them on a real X server with OpenGL: each
// scenario is written as a PNG (kept in the build tree to be looked at) and probed for the
// colours that carry meaning. The app runs in a network namespace of its own. The display
// and app helpers are those of tests/support/ui_process_support.h.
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

// The custom accent the scenarios store.
constexpr Argb kTeal = 0xFF00897B;

QColor role(Brightness brightness, Argb ColorScheme::*member) {
    return test::role(brightness, member, kTeal);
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
        const QString missing = test::missingTool({{"Xvfb", "xvfb"}});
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
        EXPECT_GT(pixelsNear(image, role(brightness, &ColorScheme::surfaceContainerHigh), 3), 20000);
    }
}

} // namespace
