// The history screens as the built app draws them on a real X server with OpenGL: each
// history scenario stores its fixture entries and favourites through the real holders and is
// written as a PNG (kept in the build tree to be looked at); pixel probes check the parts that
// carry meaning. The app runs in a network namespace of its own.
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
using Display = test::VirtualDisplay;

// One run of the test build's app in a scenario, in its own user folders, discovery off;
// true when it wrote the picture and ended cleanly.
bool shoot(const QString& netns, const QString& display, const QString& scenario, const QString& file,
           std::string* out) {
    test::AppProcess app(
        netns, display,
        {QStringLiteral("--ui-scenario=") + scenario, QStringLiteral("--ui-screenshot=") + file});
    const bool clean = app.endsCleanly(30s);
    *out = app.out();
    return clean && QFile::exists(file);
}

TEST(HistoryScreensProcess, ScenariosShowTheSelectionBarChipsAndDetails) {
    const QString missing = test::missingTool({{"Xvfb", "xvfb"}});
    if (!missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString();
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
