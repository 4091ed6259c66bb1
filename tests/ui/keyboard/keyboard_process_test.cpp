// The keyboard over the main pages (and a dialog) as the built app shows them (the test build's host and
// data/app.so on a real X server with OpenGL, in a network namespace of its own): from the
// shell with nothing focused, Tab visits every control of the visible page in reading order,
// each in view and with a focus mark (the window's pixels around it differ with and without
// its focus), until the focus comes round to the first again; Shift+Tab goes back the same
// way. The app's tab walk (`--ui-tab-walk`) presses the keys and prints what it reached.
#include "netns.h"
#include "ui_process_support.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace tavrimex;
using namespace std::chrono_literals;

namespace {

using test::VirtualDisplay;
using UiApp = test::AppProcess;

// A focus mark changes at least this many pixels: a ring around the smallest control (a
// 40 x 40 icon button) changes several hundred.
constexpr int kLeastMarkPixels = 60;

struct Stop {
    QString name;
    bool inView = false;
    int mark = 0;
};

struct Walk {
    std::vector<Stop> forward;
    std::vector<Stop> back;
    bool done = false;
};

Walk parseWalk(const QString& output) {
    static const QRegularExpression forward(QStringLiteral(
        R"(UI tab walk forward \d+ (.+) -?\d+,-?\d+,\d+x\d+ (in-view|out-of-view) mark=(\d+)$)"));
    static const QRegularExpression back(
        QStringLiteral(R"(UI tab walk back \d+ (.+) (in-view|out-of-view)$)"));
    Walk walk;
    for (const QString& line : output.split(u'\n')) {
        if (const auto m = forward.match(line); m.hasMatch()) {
            walk.forward.push_back(
                {m.captured(1), m.captured(2) == QStringLiteral("in-view"), m.captured(3).toInt()});
        } else if (const auto b = back.match(line); b.hasMatch()) {
            walk.back.push_back({b.captured(1), b.captured(2) == QStringLiteral("in-view"), 0});
        } else if (line.contains(QStringLiteral("UI tab walk done"))) {
            walk.done = true;
        }
    }
    return walk;
}

std::string names(const std::vector<Stop>& stops) {
    QStringList out;
    for (const Stop& stop : stops) {
        out << stop.name;
    }
    return out.join(u' ').toStdString();
}

// A page as a scenario shows it at a window size, and its controls in the order Tab reaches
// them from the shell with nothing focused.
struct PageWalk {
    const char* scenario;
    int width;
    int height;
    std::vector<const char*> order;
    // The language shown ("ar" reads from the right); the fixture's when null.
    const char* language = nullptr;
};

void PrintTo(const PageWalk& page, std::ostream* out) {
    *out << page.scenario << " at " << page.width << "x" << page.height << (page.language ? " in " : "")
         << (page.language ? page.language : "");
}

// The side panel's entries, and the narrow layout's app bar and bottom bar.
#define TAVRIMEX_PANEL "tab_power", "tab_history", "tab_devices", "tab_settings", "tab_about"
#define TAVRIMEX_APP_BAR "menuButton", "tab_settings"
#define TAVRIMEX_BOTTOM_BAR "tab_power", "tab_history", "tab_devices"
// A history entry in selection mode: the row, then its check.
#define TAVRIMEX_HISTORY_ROW(n) "historyRow_" #n, "historyRowCheck"
// A history entry browsed: the row, then its menu button.
#define TAVRIMEX_BROWSED_ROW(n) "historyRow_" #n, "historyRowMenuButton"

const PageWalk kPages[] = {
    // The power tab: the keep-awake banner's Stop, the list header's scan and filter, the
    // tiles, the hidden section's chevron, then the action button.
    {"power-tab-light",
     820,
     680,
     {TAVRIMEX_PANEL, "keepAwakeBannerStop", "scanRefreshButton", "deviceTypeMenuButton", "deviceTile_0",
      "deviceTile_1", "deviceTile_2", "deviceTile_3", "deviceTile_4", "hiddenDevicesExpand", "actionButton"}},
    {"power-tab-light",
     400,
     500,
     {TAVRIMEX_APP_BAR, "keepAwakeBannerStop", "scanRefreshButton", "deviceTypeMenuButton", "deviceTile_0",
      "deviceTile_1", "deviceTile_2", "deviceTile_3", "deviceTile_4", "hiddenDevicesExpand", "actionButton",
      TAVRIMEX_BOTTOM_BAR}},
    // Right to left the order is the same: the panel (now at the right) first, and the
    // header's scan button (now the rightmost) before the filter.
    {"power-tab-light",
     820,
     680,
     {TAVRIMEX_PANEL, "keepAwakeBannerStop", "scanRefreshButton", "deviceTypeMenuButton", "deviceTile_0",
      "deviceTile_1", "deviceTile_2", "deviceTile_3", "deviceTile_4", "hiddenDevicesExpand", "actionButton"},
     "ar"},
    // A dialog keeps Tab to itself: the unit, the keep-awake slider and the buttons.
    {"power-keep-awake-dialog-light",
     820,
     680,
     {"keepAwakeMinutes", "keepAwakeHours", "keepAwakeSlider", "keepAwakeCancel", "keepAwakeSet"}},
    // A device's sheet: an offline paired device's wake tile and its note's link.
    {"power-wake-light", 820, 680, {"powerAction_wake", "wakeOnLanLearnMore"}},
    // A paired device's allowed actions: the rename, each permission's box, the hide switch
    // and the buttons.
    {"devices-allowed-light",
     820,
     680,
     {"allowedActionsEditName", "permission_sleep", "permission_lock", "permission_display",
      "permission_restart", "permission_shutdown", "permission_logout", "permission_keepAwake",
      "allowedActionsHidden", "allowedActionsCancel", "allowedActionsOk"}},
    // The language dialog: the export button in its title row, then every language, the
    // list scrolling along, and Cancel.
    {"language-light", 820, 680, {"languageExport",      "languageChoice_system",  "languageChoice_en",
                                  "languageChoice_ar",   "languageChoice_cs",      "languageChoice_de",
                                  "languageChoice_el",   "languageChoice_es",      "languageChoice_fi",
                                  "languageChoice_fr",   "languageChoice_id",      "languageChoice_it",
                                  "languageChoice_ja",   "languageChoice_ko",      "languageChoice_nl",
                                  "languageChoice_pl",   "languageChoice_pt",      "languageChoice_ro",
                                  "languageChoice_ru",   "languageChoice_sv",      "languageChoice_tr",
                                  "languageChoice_uk",   "languageChoice_zh-Hans", "languageChoice_zh-Hant",
                                  "languageDialogCancel"}},
    // The about tab's links.
    {"shell-about-light",
     820,
     680,
     {TAVRIMEX_PANEL, "aboutHomePage", "aboutLicenses", "aboutTermsOfUse", "aboutPrivacyPolicy"}},
    // The devices tab: the rename in the header card, each paired device's row (its sheet of
    // allowed actions) and its delete button.
    {"devices-light",
     820,
     680,
     {TAVRIMEX_PANEL, "renameThisDevice", "favoriteRow_Studio (upstairs)", "favoriteDelete_Studio (upstairs)",
      "favoriteRow_MacBook Air", "favoriteDelete_MacBook Air",
      "favoriteRow_<b>Den</b> <img src=\"http://127.0.0.1:9/x.png\">",
      "favoriteDelete_<b>Den</b> <img src=\"http://127.0.0.1:9/x.png\">", "actionButton"}},
    // The settings tab: every row (a switch row is one control), the Wake-on-LAN check and
    // the theme's three buttons, down to the last row below the fold.
    {"settings-light", 820, 680, {TAVRIMEX_PANEL,         "settingConfirmPowerActions",
                                  "settingWakeOnLan",     "wol-status-refresh",
                                  "settingSaveHistory",   "settingHistoryDepth",
                                  "settingClearHistory",  "settingDeviceName",
                                  "settingNetwork",       "settingHideUnpaired",
                                  "settingBlockUnpaired", "settingNetworkLog",
                                  "settingLanguage",      "settingTheme",
                                  "themeMode_light",      "themeMode_system",
                                  "themeMode_dark",       "settingAccentColor",
                                  "settingAutostart",     "settingCloseToTray",
                                  "settingShowWelcome",   "settingSendFeedback",
                                  "settingHomepage"}},
    {"settings-light",
     820,
     680,
     {TAVRIMEX_PANEL,         "settingConfirmPowerActions",
      "settingWakeOnLan",     "wol-status-refresh",
      "settingSaveHistory",   "settingHistoryDepth",
      "settingClearHistory",  "settingDeviceName",
      "settingNetwork",       "settingHideUnpaired",
      "settingBlockUnpaired", "settingNetworkLog",
      "settingLanguage",      "settingTheme",
      "themeMode_light",      "themeMode_system",
      "themeMode_dark",       "settingAccentColor",
      "settingAutostart",     "settingCloseToTray",
      "settingShowWelcome",   "settingSendFeedback",
      "settingHomepage"},
     "de"},
    // The history tab selecting: the chips, each entry and its check, the selection bar.
    {"history-light",
     820,
     680,
     {TAVRIMEX_PANEL, "historyChipAll", "historyChip_0", "historyChip_1", "historyChip_2", "historyChip_3",
      TAVRIMEX_HISTORY_ROW(0), TAVRIMEX_HISTORY_ROW(1), TAVRIMEX_HISTORY_ROW(2), TAVRIMEX_HISTORY_ROW(3),
      TAVRIMEX_HISTORY_ROW(4), TAVRIMEX_HISTORY_ROW(5), TAVRIMEX_HISTORY_ROW(6), "historySelectionClose",
      "historySelectionDelete", "historySelectionMenuButton"}},
    {"history-light",
     400,
     500,
     {TAVRIMEX_APP_BAR, "historyChipAll", "historyChip_0", "historyChip_1", "historyChip_2", "historyChip_3",
      TAVRIMEX_HISTORY_ROW(0), TAVRIMEX_HISTORY_ROW(1), TAVRIMEX_HISTORY_ROW(2), TAVRIMEX_HISTORY_ROW(3),
      TAVRIMEX_HISTORY_ROW(4), TAVRIMEX_HISTORY_ROW(5), TAVRIMEX_HISTORY_ROW(6), "historySelectionClose",
      "historySelectionDelete", "historySelectionMenuButton", TAVRIMEX_BOTTOM_BAR}},
    // The history replaced under the shown list: Tab visits the rows now shown and none of
    // those waiting in the list's pool.
    {"history-browse-light",
     820,
     680,
     {TAVRIMEX_PANEL, "historyChipAll", "historyChip_0", "historyChip_1", "historyChip_2", "historyChip_3",
      "historySelectButton", TAVRIMEX_BROWSED_ROW(0), TAVRIMEX_BROWSED_ROW(1), TAVRIMEX_BROWSED_ROW(2),
      TAVRIMEX_BROWSED_ROW(3), TAVRIMEX_BROWSED_ROW(4), TAVRIMEX_BROWSED_ROW(5), TAVRIMEX_BROWSED_ROW(6),
      "actionButton"}},
};

class KeyboardProcessTest : public ::testing::TestWithParam<PageWalk> {
protected:
    void SetUp() override {
        const QString missing = test::missingTool({{"Xvfb", "xvfb"}});
        if (!missing.isEmpty()) {
            GTEST_SKIP() << "Keyboard process test skipped: " << missing.toStdString();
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

} // namespace

TEST_P(KeyboardProcessTest, TabVisitsEveryControlOfThePageInOrderEachInViewWithAFocusMark) {
    const PageWalk& page = GetParam();
    UiApp::Options options;
    options.netns = link->nameA();
    options.display = display.name();
    options.arguments = {QStringLiteral("--ui-scenario=%1").arg(QString::fromLatin1(page.scenario)),
                         QStringLiteral("--ui-width=%1").arg(page.width),
                         QStringLiteral("--ui-height=%1").arg(page.height), QStringLiteral("--ui-tab-walk")};
    if (page.language) {
        options.arguments << QStringLiteral("--ui-language=%1").arg(QString::fromLatin1(page.language));
    }
    options.endLimit = 240s;
    UiApp app(options);
    ASSERT_TRUE(app.endsCleanly()) << app.out();
    const Walk walk = parseWalk(app.output());
    ASSERT_TRUE(walk.done) << app.out();
    QStringList expected;
    for (const char* name : page.order) {
        expected << QString::fromLatin1(name);
    }
    QStringList seen;
    for (const Stop& stop : walk.forward) {
        seen << stop.name;
        EXPECT_TRUE(stop.inView) << stop.name.toStdString() << " has the focus out of view";
        EXPECT_GE(stop.mark, kLeastMarkPixels) << stop.name.toStdString() << " shows no focus mark";
    }
    EXPECT_EQ(seen.join(u' ').toStdString(), expected.join(u' ').toStdString());
    // Shift+Tab from the first control goes round to the last and back through the others.
    ASSERT_EQ(walk.back.size() + 1, walk.forward.size()) << names(walk.back);
    for (size_t i = 0; i < walk.back.size(); ++i) {
        const Stop& before = walk.forward[walk.forward.size() - 1 - i];
        EXPECT_EQ(walk.back[i].name.toStdString(), before.name.toStdString()) << "step back " << i;
        EXPECT_TRUE(walk.back[i].inView) << walk.back[i].name.toStdString() << " out of view going back";
    }
}

INSTANTIATE_TEST_SUITE_P(MainPages, KeyboardProcessTest, ::testing::ValuesIn(kPages));

// The controls the app reports taking the focus (`--ui-focus-trace`), in order.
QStringList focusTrace(const QString& output) {
    static const QRegularExpression line(QStringLiteral(R"(UI focus (\S+)$)"));
    QStringList trace;
    for (const QString& text : output.split(u'\n')) {
        if (const auto m = line.match(text); m.hasMatch()) {
            trace << m.captured(1);
        }
    }
    return trace;
}

// Pins: the arrow keys did nothing in the language dialog; its entries are a radio group, and
// real key presses from the X server (not Qt's own key events) move the focus through it, round
// from the last entry to the first, without choosing one.
TEST_F(KeyboardProcessTest, TheArrowKeysMoveThroughTheLanguageDialogsEntries) {
    const QString missing = test::missingTool({{"xdotool", "xdotool"}});
    if (!missing.isEmpty()) {
        GTEST_SKIP() << "Arrow key test skipped: " << missing.toStdString();
    }
    UiApp::Options options;
    options.netns = link->nameA();
    options.display = display.name();
    // Long enough for the keys below (about 1.5 s), short enough not to hold the run up.
    options.arguments = {QStringLiteral("--ui-scenario=language-light"),
                         QStringLiteral("--ui-focus-trace=6")};
    options.waitLimit = 60s;
    options.endLimit = 60s;
    UiApp app(options);
    ASSERT_TRUE(app.waitFor(QStringLiteral("UI focus trace ready"))) << app.out();
    QProcess xdotool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display.name());
    xdotool.setProcessEnvironment(env);
    // The pointer away from the window first, so the keys go to the focused window alone.
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0"),
                   QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150"),
                   QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Down"),
                   QStringLiteral("Down"), QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("Up"),
                   QStringLiteral("Right")});
    ASSERT_TRUE(xdotool.waitForFinished(10000));
    ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
    ASSERT_TRUE(app.waitFor(QStringLiteral("UI focus trace done"))) << app.out();
    EXPECT_EQ(focusTrace(app.output()).join(u' ').toStdString(),
              "languageExport languageChoice_system languageChoice_en languageChoice_ar languageChoice_en "
              "languageChoice_system languageChoice_zh-Hant languageChoice_system");
    EXPECT_TRUE(app.endsCleanly()) << app.out();
}
