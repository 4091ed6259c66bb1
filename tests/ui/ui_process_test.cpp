// The built app (the test build's host and data/app.so) on a real X server with OpenGL: the
// screenshot mode writes the named scenarios as PNGs (kept in the build tree to be looked at),
// and a real key press from the X server, not a synthesized Qt event, reaches the Quick window
// inside the engine's view. The app runs in a network namespace of its own, so its
// announcements never reach the machine's network.
#include "async_test.h"
#include "netns.h"
#include "ui_colour_probe.h"
#include "ui_process_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#ifdef TAVRIMEX_HAVE_XCB
#include <unistd.h>
#include <xcb/xcb.h>
#endif

using namespace tavrimex;
using namespace std::chrono_literals;

namespace {

const QString kPostFrameDone = QStringLiteral("Post-frame start-up finished");

using test::near;
using test::role;
using test::VirtualDisplay;
using UiApp = test::AppProcess;

class UiProcessTest : public ::testing::Test {
protected:
    void start(bool needsXdotool) {
        const QString missing = needsXdotool ? test::missingTool({{"Xvfb", "xvfb"}, {"xdotool", "xdotool"}})
                                             : test::missingTool({{"Xvfb", "xvfb"}});
        if (!missing.isEmpty()) {
            GTEST_SKIP() << "UI process test skipped: " << missing.toStdString();
        }
        TAVRIMEX_SKIP_WITHOUT_NETNS();
        QString error;
        link = test::NetnsPair::create(&error);
        ASSERT_TRUE(link) << error.toStdString();
        ASSERT_TRUE(display.start()) << display.errors().toStdString();
    }
    std::unique_ptr<test::NetnsPair> link;
    VirtualDisplay display;
};

namespace {

// A toast of that colour spans the window's width in its lower part: the bottom edge, or
// just above the shell's bars and action button.
::testing::AssertionResult bottomToastShown(const QImage& image, QColor fill) {
    for (int y = image.height() - 3; y > image.height() * 3 / 5; --y) {
        if (near(image.pixelColor(2, y), fill, 10) &&
            near(image.pixelColor(image.width() / 2, y), fill, 10)) {
            return ::testing::AssertionSuccess();
        }
    }
    return ::testing::AssertionFailure()
           << "no toast of " << fill.name().toStdString() << " across the lower part of the window";
}

} // namespace

TEST_F(UiProcessTest, TheScreenshotModeWritesEachScenarioAsItLooks) {
    start(false);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    const QString folder = QStringLiteral(TAVRIMEX_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    const struct {
        const char* scenario;
        // The colour expected at a point of the picture, given in fractions of its size.
        double x, y;
        QColor expected;
    } rows[] = {
        // The bare shell: the surface under a faint gradient, away from the tinted top.
        {"shell-light", 0.5, 0.9, role(Brightness::Light, &ColorScheme::surface)},
        {"shell-dark", 0.5, 0.9, role(Brightness::Dark, &ColorScheme::surface)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.scenario);
        const QString file = folder + QStringLiteral("/%1.png").arg(QString::fromLatin1(row.scenario));
        QFile::remove(file);
        UiApp app(link->nameA(), display.name(),
                  {QStringLiteral("--ui-scenario=%1").arg(QString::fromLatin1(row.scenario)),
                   QStringLiteral("--ui-screenshot=") + file});
        ASSERT_TRUE(app.endsCleanly()) << app.out();
        const QImage image(file);
        ASSERT_FALSE(image.isNull()) << app.out();
        ASSERT_GT(image.width(), 200);
        ASSERT_GT(image.height(), 200);
        const QColor seen = image.pixelColor(int(row.x * image.width()), int(row.y * image.height()));
        EXPECT_TRUE(near(seen, row.expected, 10))
            << "got " << seen.name().toStdString() << ", expected " << row.expected.name().toStdString();
    }
    // The error toast at the window's left edge, above the shell's action button.
    {
        const QString file = folder + QStringLiteral("/toast-error.png");
        QFile::remove(file);
        UiApp app(link->nameA(), display.name(),
                  {QStringLiteral("--ui-scenario=toast-error"), QStringLiteral("--ui-screenshot=") + file});
        ASSERT_TRUE(app.endsCleanly()) << app.out();
        const QImage image(file);
        ASSERT_FALSE(image.isNull()) << app.out();
        EXPECT_TRUE(bottomToastShown(image, role(Brightness::Light, &ColorScheme::error)));
    }
    // The dialog scenario too, checked by eye from the folder; it must at least be written.
    const QString dialog = folder + QStringLiteral("/dialog-dark.png");
    UiApp app(link->nameA(), display.name(),
              {QStringLiteral("--ui-scenario=dialog-dark"), QStringLiteral("--ui-screenshot=") + dialog});
    ASSERT_TRUE(app.endsCleanly()) << app.out();
    EXPECT_FALSE(QImage(dialog).isNull());
}

// The lists that end under the shell's action button (and a toast) leave room below their end
// in the narrow window, in languages whose longer texts make the rows above taller or shorter:
// the layout check presses each control of those tabs at its centre, scrolling the list first
// where the button or the toast covers it, and every press lands (the devices' last drag handle,
// the power tab's last chevron, the history's last row).
TEST_F(UiProcessTest, EachListsLastControlsTakeAPressClearOfTheActionButtonAndTheToast) {
    start(false);
    if (HasFatalFailure() || IsSkipped()) {
        return;
    }
    for (const char* language : {"ru", "de", "ar"}) {
        SCOPED_TRACE(language);
        UiApp app(link->nameA(), display.name(),
                  {QStringLiteral("--ui-layout-check"),
                   QStringLiteral("--ui-scenarios=devices-light,power-tab-light,history-light,toast-error"),
                   QStringLiteral("--ui-language=") + QLatin1String(language),
                   QStringLiteral("--ui-sizes=400x500")});
        ASSERT_TRUE(app.endsCleanly()) << app.out();
        const QString out = QString::fromStdString(app.out());
        EXPECT_TRUE(out.contains(QStringLiteral("layout-check done\t4 scenarios\t0 failed"))) << app.out();
        for (const QString& line : out.split(u'\n')) {
            if (line.startsWith(QStringLiteral("layout-finding\tdead-control"))) {
                ADD_FAILURE() << line.toStdString();
            }
        }
    }
}

// Some pixel of the 7 x 7 box around (x, y) is near the colour; negative coordinates count
// from the right or bottom edge.
bool boxHas(const QImage& image, int x, int y, QColor expected, int tolerance = 10) {
    const int cx = x < 0 ? image.width() + x : x;
    const int cy = y < 0 ? image.height() + y : y;
    for (int dx = -3; dx <= 3; ++dx) {
        for (int dy = -3; dy <= 3; ++dy) {
            const int px = cx + dx;
            const int py = cy + dy;
            if (px >= 0 && py >= 0 && px < image.width() && py < image.height() &&
                near(image.pixelColor(px, py), expected, tolerance)) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(UiProcessTest, TheShellShowsTheSidePanelFrom700PixelsAndTheBottomBarBelow) {
    start(false);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    const QString folder = QStringLiteral(TAVRIMEX_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    const QColor lightPill = role(Brightness::Light, &ColorScheme::secondaryContainer);
    const QColor darkPill = role(Brightness::Dark, &ColorScheme::secondaryContainer);
    const QColor lightError = role(Brightness::Light, &ColorScheme::error);
    const QColor darkError = role(Brightness::Dark, &ColorScheme::error);
    const struct {
        const char* scenario;
        int width;
        // Probes: the selected tab's pill in the side panel (wide) or the bottom bar (narrow),
        // and a place where the other layout would have it, which must not show it.
        int x, y;
        QColor expected;
        int notX, notY;
    } rows[] = {
        // The power entry's pill in the panel, right of its label; at 699 px that spot is the
        // app bar and there is no pill.
        {"shell-wide-light", 700, 190, 40, lightPill, 90, -52},
        {"shell-wide-dark", 700, 190, 40, darkPill, 90, -52},
        // Under right-to-left text the panel stands at the right.
        {"shell-wide-rtl", 700, 700 - 190, 40, lightPill, 190, 40},
        // The power tab's pill in the bottom bar, left of its icon.
        {"shell-narrow-light", 699, 90, -52, lightPill, 190, 40},
        {"shell-narrow-dark", 699, 90, -52, darkPill, 190, 40},
        {"shell-narrow-rtl", 699, 699 - 90, -52, lightPill, 90, -52},
        // The warning icon of the panel's failure entry; the narrow app bar's warning button.
        {"shell-server-failure-wide", 700, 40, 392, lightError, 90, -52},
        {"shell-server-failure-narrow-dark", 699, -28, 28, darkError, 190, 40},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.scenario);
        const QString file = folder + QStringLiteral("/%1.png").arg(QString::fromLatin1(row.scenario));
        QFile::remove(file);
        UiApp app(link->nameA(), display.name(),
                  {QStringLiteral("--ui-scenario=%1").arg(QString::fromLatin1(row.scenario)),
                   QStringLiteral("--ui-screenshot=") + file});
        ASSERT_TRUE(app.endsCleanly(40s)) << app.out();
        const QImage image(file);
        ASSERT_FALSE(image.isNull()) << app.out();
        EXPECT_EQ(image.width(), row.width);
        EXPECT_TRUE(boxHas(image, row.x, row.y, row.expected))
            << "no " << row.expected.name().toStdString() << " around " << row.x << "," << row.y;
        EXPECT_FALSE(boxHas(image, row.notX, row.notY, row.expected, 4))
            << row.expected.name().toStdString() << " where the other layout has it, " << row.notX << ","
            << row.notY;
    }
    // The rest of the shell's pictures, looked at by eye; each must at least be written.
    for (const char* scenario : {"shell-history-narrow-light", "shell-drawer-light", "shell-about-light",
                                 "shell-about-dark", "shell-about-page-dark", "shell-licences-light",
                                 "shell-licences-text-light", "shell-elements-light", "shell-elements-dark",
                                 "shell-focus-wide-light", "shell-focus-narrow-dark"}) {
        SCOPED_TRACE(scenario);
        const QString file = folder + QStringLiteral("/%1.png").arg(QString::fromLatin1(scenario));
        QFile::remove(file);
        UiApp app(link->nameA(), display.name(),
                  {QStringLiteral("--ui-scenario=%1").arg(QString::fromLatin1(scenario)),
                   QStringLiteral("--ui-screenshot=") + file});
        ASSERT_TRUE(app.endsCleanly(40s)) << app.out();
        EXPECT_FALSE(QImage(file).isNull()) << app.out();
    }
}

TEST_F(UiProcessTest, TheScenarioWidthArgumentSetsTheWindowWidth) {
    start(false);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("x.png"));
    UiApp app(link->nameA(), display.name(),
              {QStringLiteral("--ui-scenario=shell-light"), QStringLiteral("--ui-width=812"),
               QStringLiteral("--ui-screenshot=") + file});
    ASSERT_TRUE(app.endsCleanly()) << app.out();
    EXPECT_EQ(QImage(file).width(), 812) << app.out();
}

// The narrow layout has no settings tab: its scenarios open the page as the drawer does.
TEST_F(UiProcessTest, TheSettingsScenariosDrawTheirPushedPageInTheNarrowLayout) {
    start(false);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    QTemporaryDir out;
    for (const char* scenario : {"settings-light", "settings-end-dark"}) {
        SCOPED_TRACE(scenario);
        const QString file = out.filePath(QString::fromLatin1(scenario) + QStringLiteral(".png"));
        UiApp app(link->nameA(), display.name(),
                  {QStringLiteral("--ui-scenario=%1").arg(QString::fromLatin1(scenario)),
                   QStringLiteral("--ui-width=400"), QStringLiteral("--ui-height=500"),
                   QStringLiteral("--ui-screenshot=") + file});
        ASSERT_TRUE(app.endsCleanly()) << app.out();
        EXPECT_EQ(QImage(file).size(), QSize(400, 500)) << app.out();
        EXPECT_FALSE(app.printed(QStringLiteral("shows no settingsPage"))) << app.out();
    }
}

TEST_F(UiProcessTest, TheScenarioLanguageArgumentSwitchesTheLanguageFirst) {
    start(false);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("x.png"));
    UiApp app(link->nameA(), display.name(),
              {QStringLiteral("--ui-scenario=shell-light"), QStringLiteral("--ui-width=700"),
               QStringLiteral("--ui-language=ar"), QStringLiteral("--ui-screenshot=") + file});
    ASSERT_TRUE(app.endsCleanly()) << app.out();
    const QImage image(file);
    ASSERT_FALSE(image.isNull()) << app.out();
    // Arabic runs right to left: the side panel and its selected pill stand at the right.
    const QColor pill = role(Brightness::Light, &ColorScheme::secondaryContainer);
    EXPECT_TRUE(boxHas(image, 700 - 190, 40, pill));
    EXPECT_FALSE(boxHas(image, 190, 40, pill, 4));
}

TEST_F(UiProcessTest, TheUnreadableStoreNoticeFromBeforeTheWindowIsShownOnceItIsUp) {
    start(false);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    // The notice is posted while the start-up runs, before the window exists.
    const QString file = QStringLiteral(TAVRIMEX_SCREENSHOT_DIR) + QStringLiteral("/unreadable-store.png");
    QDir().mkpath(QStringLiteral(TAVRIMEX_SCREENSHOT_DIR));
    QFile::remove(file);
    UiApp app(link->nameA(), display.name(),
              {QStringLiteral("--ui-scenario=shell-light"), QStringLiteral("--ui-screenshot=") + file},
              QByteArrayLiteral("{ this is not json"));
    ASSERT_TRUE(app.endsCleanly()) << app.out();
    const QImage image(file);
    ASSERT_FALSE(image.isNull()) << app.out();
    EXPECT_TRUE(bottomToastShown(image, role(Brightness::Light, &ColorScheme::error)));
}

TEST_F(UiProcessTest, AnUnknownScenarioEndsTheAppWithoutAPicture) {
    start(false);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("x.png"));
    UiApp app(link->nameA(), display.name(),
              {QStringLiteral("--ui-scenario=no-such-screen"), QStringLiteral("--ui-screenshot=") + file});
    ASSERT_TRUE(app.endsCleanly()) << app.out();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_NE(app.out().find("Unknown UI scenario"), std::string::npos) << app.out();
}

TEST_F(UiProcessTest, RealKeyPressesReachTheQuickWindowAfterTheFocusHandOff) {
    start(true);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    // A text field of the Quick window has the focus; only keys that reach that window fill
    // it (the application-wide shortcuts would fire from any window of the app).
    UiApp app(link->nameA(), display.name(), {QStringLiteral("--ui-scenario=key-probe")});
    ASSERT_TRUE(app.waitFor(QStringLiteral("key-probe is waiting for keys"))) << app.out();
    test::runLoopFor(500ms); // the dialog's opening transition
    QProcess xdotool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display.name());
    xdotool.setProcessEnvironment(env);
    // The pointer away from the window first: X gives a key to the window under the pointer
    // when that lies inside the focus window, which would hide a focus that never moved.
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0"),
                   QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                   QStringLiteral("desk 7")});
    ASSERT_TRUE(xdotool.waitForFinished(5000));
    ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(xdotool.waitForFinished(5000));
    ASSERT_TRUE(app.waitFor(QStringLiteral("key-probe typed:"))) << app.out();
    EXPECT_NE(app.out().find("key-probe typed: desk 7"), std::string::npos) << app.out();
    EXPECT_TRUE(app.endsCleanly()) << app.out();
}

// Fault: the app under test kept the machine's HOME, so the export's save dialog listed the
// machine's own folders and the layout check passed only where that home showed none. It
// runs in a home of the test's own, with a fixed set of entries.
TEST_F(UiProcessTest, TheAppRunsInAHomeOfItsOwn) {
    start(false);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    UiApp app({.netns = link->nameA(), .testControl = true});
    ASSERT_TRUE(app.waitFor(kPostFrameDone)) << app.out();
    QFile environ(QStringLiteral("/proc/%1/environ").arg(app.processId()));
    ASSERT_TRUE(environ.open(QIODevice::ReadOnly));
    QString home;
    for (const QByteArray& entry : environ.readAll().split('\0')) {
        if (entry.startsWith("HOME=")) {
            home = QString::fromLocal8Bit(entry.mid(5));
        }
    }
    EXPECT_FALSE(home.isEmpty());
    EXPECT_NE(QDir(home).canonicalPath(), QDir(QDir::homePath()).canonicalPath());
    EXPECT_EQ(QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{"Documents", "Downloads", "readme.txt"}));
    app.terminate();
    EXPECT_TRUE(app.endsCleanly()) << app.out();
}

TEST_F(UiProcessTest, ControlQFromTheKeyboardEndsTheAppThroughItsExitSequence) {
    start(true);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    UiApp app(link->nameA(), display.name(), {});
    ASSERT_TRUE(app.waitFor(kPostFrameDone)) << app.out();
    QProcess xdotool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display.name());
    xdotool.setProcessEnvironment(env);
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+q")});
    ASSERT_TRUE(xdotool.waitForFinished(5000));
    ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
    EXPECT_TRUE(app.endsCleanly(15s)) << app.out();
    EXPECT_NE(app.out().find("Tavrimex app shutting down"), std::string::npos) << app.out();
}

} // namespace

#ifdef TAVRIMEX_HAVE_XCB
namespace {

// What the X server shows, read from it directly: the toolkit of the test is not in between.
class ScreenReader {
public:
    explicit ScreenReader(const QString& display) {
        int number = 0;
        m_connection = xcb_connect(display.toLocal8Bit().constData(), &number);
        if (xcb_connection_has_error(m_connection)) {
            return;
        }
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < number && screens.rem; ++i) {
            xcb_screen_next(&screens);
        }
        m_root = screens.data ? screens.data->root : 0;
    }
    ~ScreenReader() { xcb_disconnect(m_connection); }
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    bool ok() const { return !xcb_connection_has_error(m_connection) && m_root != 0; }

    // The colour the screen shows where no window has drawn (24-bit true colour).
    void setRootColour(QRgb colour) {
        const uint32_t pixel = colour & 0xFFFFFFu;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_BACK_PIXEL, &pixel);
        xcb_clear_area(m_connection, 0, m_root, 0, 0, 0, 0);
        xcb_aux_sync();
    }

    // The first mapped top-level window at least `least` on each side (the app's: the server
    // runs no window manager, so top-level windows are the root's children).
    std::optional<QRect> mappedWindow(int least) {
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr), &free);
        if (!tree) {
            return std::nullopt;
        }
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
                xcb_get_window_attributes_reply(
                    m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr),
                &free);
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
                continue;
            }
            std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geometry(
                xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, children[i]), nullptr),
                &free);
            if (geometry && geometry->width >= least && geometry->height >= least) {
                return QRect(geometry->x, geometry->y, geometry->width, geometry->height);
            }
        }
        return std::nullopt;
    }

    // The screen's pixels in `area`, as they are now.
    QImage grab(const QRect& area) {
        std::unique_ptr<xcb_get_image_reply_t, decltype(&free)> image(
            xcb_get_image_reply(m_connection,
                                xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root,
                                              int16_t(area.x()), int16_t(area.y()), uint16_t(area.width()),
                                              uint16_t(area.height()), ~0u),
                                nullptr),
            &free);
        if (!image || image->depth != 24 ||
            xcb_get_image_data_length(image.get()) < area.width() * area.height() * 4) {
            return {};
        }
        return QImage(xcb_get_image_data(image.get()), area.width(), area.height(), area.width() * 4,
                      QImage::Format_RGB32)
            .copy();
    }

private:
    void xcb_aux_sync() {
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
};

// The share of a picture's pixels (on a grid) that no window drew: the root's colour or black.
double undrawnShare(const QImage& image, QRgb root) {
    int undrawn = 0;
    int all = 0;
    for (int y = 2; y < image.height(); y += 8) {
        for (int x = 2; x < image.width(); x += 8) {
            const QRgb pixel = image.pixel(x, y) & 0xFFFFFFu;
            undrawn += pixel == (root & 0xFFFFFFu) || pixel == 0 ? 1 : 0;
            ++all;
        }
    }
    return all > 0 ? double(undrawn) / all : 0;
}

// The CPU time a process has used so far, all its threads (to the clock's tick), or nothing
// once it has gone.
std::optional<std::chrono::milliseconds> processCpu(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray line = stat.readAll();
    // The fields after the command's name, which ends with the last ')': utime and stime are
    // the 14th and 15th of the line, the 12th and 13th after it.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) {
        return std::nullopt;
    }
    const long ticks = sysconf(_SC_CLK_TCK);
    return std::chrono::milliseconds((fields[11].toLongLong() + fields[12].toLongLong()) * 1000 / ticks);
}

} // namespace

// Fault: the window was on screen about 0.6 s before its first frame, black all over, while
// the screens were still being built. From the moment it is mapped it shows the theme's
// surface or the screens themselves; a few frames of the server's own (here a colour no
// screen uses) are let pass right at the mapping, before the app has had its turn to paint.
// A loaded machine may keep the app from its turn for longer: a picture without content
// counts only once the app has also run for a while since the mapping, as it did while it
// built the screens with the window already up.
TEST_F(UiProcessTest, TheWindowIsNeverOnScreenWithoutContent) {
    start(false);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    ScreenReader screen(display.name());
    ASSERT_TRUE(screen.ok());
    constexpr QRgb kRoot = 0xFFFF00FF;
    screen.setRootColour(kRoot);
    UiApp app(link->nameA(), display.name(), {});
    const auto limit = std::chrono::steady_clock::now() + 20s;
    std::optional<std::chrono::steady_clock::time_point> mapped;
    std::optional<std::chrono::milliseconds> cpuAtMapping;
    std::optional<std::chrono::steady_clock::time_point> firstFrame;
    int frames = 0;
    std::vector<std::pair<qint64, double>> late; // ms after the mapping, undrawn share
    constexpr auto kGrace = 250ms;
    constexpr auto kCpuGrace = 100ms; // of the app's CPU time since the mapping
    while (std::chrono::steady_clock::now() < limit && !app.finished()) {
        test::runLoopFor(1ms); // the app's output
        const auto now = std::chrono::steady_clock::now();
        if (!firstFrame && app.printed(QStringLiteral("First frame shown"))) {
            firstFrame = now;
        }
        if (firstFrame && now - *firstFrame > 500ms) {
            break;
        }
        const std::optional<QRect> window = screen.mappedWindow(200);
        if (!window) {
            continue;
        }
        if (!mapped) {
            mapped = now;
            cpuAtMapping = processCpu(app.processId());
        }
        const QImage picture = screen.grab(*window);
        if (picture.isNull()) {
            continue;
        }
        ++frames;
        const double share = undrawnShare(picture, kRoot);
        const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now - *mapped);
        const std::optional<std::chrono::milliseconds> cpu = processCpu(app.processId());
        const bool appRan = !cpuAtMapping || !cpu || *cpu - *cpuAtMapping > kCpuGrace;
        if (share > 0.5 && since > kGrace && appRan) {
            late.emplace_back(since.count(), share);
        }
    }
    ASSERT_TRUE(mapped) << "the window never came up\n" << app.out();
    ASSERT_TRUE(firstFrame) << app.out();
    EXPECT_GT(frames, 0);
    std::string seen;
    for (const auto& [ms, share] : late) {
        seen += std::to_string(ms) + " ms: " + std::to_string(int(share * 100)) + "% undrawn\n";
    }
    EXPECT_TRUE(late.empty()) << late.size() << " of " << frames << " pictures after " << kGrace.count()
                              << " ms showed no content:\n"
                              << seen;
    app.terminate();
    EXPECT_TRUE(app.endsCleanly()) << app.out();
}
#endif
