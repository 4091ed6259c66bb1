// The built app (the test build's host and data/app.so) on a real X server with OpenGL, in a
// network namespace of its own: a first start opens the welcome wizard by itself, and the
// network log page and language dialog open as the settings page opens them. Each picture is
// kept in the build tree to be looked at; a few pixels are checked here.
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
using test::role;
using test::VirtualDisplay;

// The app's network namespace and the virtual display every test here draws on.
class NetlogProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString missing = test::missingTool({{"Xvfb", "xvfb"}});
        if (!missing.isEmpty()) {
            GTEST_SKIP() << missing.toStdString();
        }
        TAVRIMEX_SKIP_WITHOUT_NETNS();
        QString error;
        link = test::NetnsPair::create(&error);
        ASSERT_TRUE(link) << error.toStdString();
        ASSERT_TRUE(display.start());
    }

    std::unique_ptr<test::NetnsPair> link;
    VirtualDisplay display;
};

} // namespace

TEST_F(NetlogProcessTest, TheWizardNetworkLogAndLanguageScreensAsTheyLook) {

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
        // A first start: the wizard is up by itself, its button along the bottom (the primary
        // container colour in the dark theme).
        {"welcome-light", false, 0.5, 0.955, role(Brightness::Light, &ColorScheme::primary)},
        {"welcome-dark", false, 0.5, 0.955, role(Brightness::Dark, &ColorScheme::primaryContainer)},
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
        test::AppProcess app(
            {.netns = link->nameA(),
             .display = display.name(),
             .arguments = {QStringLiteral("--ui-scenario=%1").arg(QString::fromLatin1(row.scenario)),
                           QStringLiteral("--ui-screenshot=") + file},
             .writeCloseToTray = true,
             .welcomeCompleted = row.welcomeCompleted,
             .homeEnvironment = true,
             .endLimit = 30s});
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

// In Arabic the tabs run from the right and each still shows its own page: the log's picture
// and the information's differ below the tabs (the same picture twice is the other tab shown).
TEST_F(NetlogProcessTest, RightToLeftTheLogTabShowsTheLogAndNotTheInformation) {
    const QString folder = QStringLiteral(TAVRIMEX_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    QImage pictures[2];
    const char* scenarios[2] = {"netlog-light", "netlog-info-light"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(scenarios[i]);
        const QString file =
            folder + QStringLiteral("/%1-ar-narrow.png").arg(QString::fromLatin1(scenarios[i]));
        QFile::remove(file);
        test::AppProcess app(
            {.netns = link->nameA(),
             .display = display.name(),
             .arguments = {QStringLiteral("--ui-scenario=%1").arg(QString::fromLatin1(scenarios[i])),
                           QStringLiteral("--ui-language=ar"), QStringLiteral("--ui-width=400"),
                           QStringLiteral("--ui-height=500"), QStringLiteral("--ui-screenshot=") + file},
             .writeCloseToTray = true,
             .welcomeCompleted = true,
             .homeEnvironment = true,
             .endLimit = 30s});
        ASSERT_TRUE(app.endsCleanly()) << app.out();
        pictures[i] = QImage(file);
        ASSERT_EQ(pictures[i].size(), QSize(400, 500)) << app.out();
    }
    // Below the app bar and the tabs (about 110 px).
    int differing = 0;
    int counted = 0;
    for (int y = 130; y < 500; y += 2) {
        for (int x = 0; x < 400; x += 2) {
            ++counted;
            if (!near(pictures[0].pixelColor(x, y), pictures[1].pixelColor(x, y), 24)) {
                ++differing;
            }
        }
    }
    EXPECT_GT(differing, counted / 50) << differing << " of " << counted << " pixels differ";
}
