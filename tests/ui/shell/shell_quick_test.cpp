// The tab shell's QML over a shell view model with a scripted server, sheet and scan,
// offscreen: the layout switch at 700 px, the narrow window leaving settings and about, the
// drawer's pushed pages, the per-tab action button, and the server-failure entry.
#include "async_test.h"

#include "core/providers/home_tab_notifier.h"
#include "i18n/app_locale.h"
#include "i18n/locale_settings.h"
#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/route_stack.h"
#include "ui/shared/theme.h"
#include "ui/shared/toast_presenter.h"
#include "ui/shared/ui_context.h"
#include "ui/shell/app_window_host.h"
#include "ui/shell/shell_screens.h"
#include "ui/shell/shell_view_model.h"

#include "translations.h"

#include <QCoroTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

Q_IMPORT_QML_PLUGIN(Tavrimex_UiPlugin)

namespace tavrimex {
namespace {

using namespace std::chrono_literals;
using test::runLoopFor;
using test::runLoopUntil;

// Stands in for the server's state holder: running or not, set by the test.
class FakeServerState : public ValueHolder<bool> {
public:
    void set(bool running) { publish(running); }
};

void collect(QQuickItem* item, std::vector<QQuickItem*>& out) {
    out.push_back(item);
    for (QQuickItem* child : item->childItems()) {
        collect(child, out);
    }
}

bool shownOnScreen(QQuickItem* item) {
    for (QQuickItem* i = item; i; i = i->parentItem()) {
        if (!i->isVisible() || i->opacity() <= 0.0) {
            return false;
        }
    }
    return true;
}

// The app window around a shell view model of the test's own, whose sheet is the real
// confirm sheet and whose toasts are the real toast bar.
class ShellWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        context = std::make_unique<UiContext>(UiContext::Deps{});
        ShellPorts ports;
        QuickDialogService* dialogs = context->dialogs();
        ToastPresenter* toasts = context->toasts();
        LocaleSettings* texts = &locales;
        // Plain lambdas over plain coroutines: the GCC 12 coroutine rules in the README.
        ports.confirmSheet = [dialogs, texts](ConfirmRequest request) {
            return askSheet(dialogs, texts, request);
        };
        ports.toast = [toasts, texts](UiNotice notice) {
            const QString text = texts->currentTranslations().text(notice.key);
            events << QStringLiteral("toast:") + text;
            toasts->showInfoToast(text);
        };
        FakeServerState* fakeServer = &server;
        ports.restartServer = [fakeServer] { return restart(fakeServer); };
        ports.runQuickScan = [] { return record(QStringLiteral("scan")); };
        ports.runPostFrameStartup = [] {
            return startupFails ? failStartup() : record(QStringLiteral("startup"));
        };
        vm = std::make_unique<ShellViewModel>(
            homeTab, ShellServerSource{server, [this] { return server.state(); }},
            [this]() -> const Translations& { return locales.currentTranslations(); }, std::move(ports));
        host = std::make_unique<AppWindowHost>(*context);
        ShellScreens::attach(*host->engine(), vm.get());
        host->create(nullptr);
        setWidth(800);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host->window()));
    }
    void TearDown() override {
        host.reset();
        vm.reset();
        context.reset();
        events.clear();
        startupFails = false;
    }

    void setWidth(int width) {
        host->window()->resize(width, 600);
        runLoopUntil([&] { return vm->windowWidth() == width; }, 2s);
        runLoopFor(50ms);
    }
    QQuickItem* find(const QString& name) const {
        std::vector<QQuickItem*> items;
        collect(host->window()->contentItem(), items);
        for (QQuickItem* item : items) {
            if (item->objectName() == name && shownOnScreen(item)) {
                return item;
            }
        }
        return nullptr;
    }
    QQuickItem* waitFor(const QString& name) const {
        runLoopUntil([&] { return find(name) != nullptr; }, 5s);
        runLoopFor(300ms);
        return find(name);
    }
    void click(const QString& name) const {
        QQuickItem* item = find(name);
        ASSERT_TRUE(item) << name.toStdString() << " is not shown";
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(host->window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    void finishStartup() {
        bool done = false;
        [](ShellViewModel* shell, bool* out) -> QCoro::Task<> {
            co_await shell->runPostFrame();
            *out = true;
        }(vm.get(), &done);
        ASSERT_TRUE(runLoopUntil([&] { return done; }, 5s));
        runLoopFor(50ms);
    }

    static QCoro::Task<bool> askSheet(QuickDialogService* dialogs, LocaleSettings* texts,
                                      ConfirmRequest request) {
        const Translations& t = texts->currentTranslations();
        events << QStringLiteral("sheet");
        const QString title = t.text(request.title.key);
        const std::optional<QString> message = t.text(request.message.key);
        const QString button = t.text(request.confirmLabel);
        const bool answer = co_await dialogs->confirmSheet(title, message, button, request.destructive);
        co_return answer;
    }
    static QCoro::Task<> restart(FakeServerState* server) {
        events << QStringLiteral("restart");
        co_await QCoro::sleepFor(1ms);
        server->set(true);
    }
    static QCoro::Task<> record(QString event) {
        co_await QCoro::sleepFor(1ms);
        events << event;
    }

    static QCoro::Task<> failStartup() {
        co_await QCoro::sleepFor(1ms);
        events << QStringLiteral("startup failed");
        throw std::runtime_error("no network");
    }

    static inline QStringList events;
    static inline bool startupFails = false;
    LocaleSettings locales;
    HomeTabNotifier homeTab;
    FakeServerState server;
    std::unique_ptr<UiContext> context;
    std::unique_ptr<ShellViewModel> vm;
    std::unique_ptr<AppWindowHost> host;
};

const QStringList kAllTabs{"tab_power", "tab_history", "tab_devices", "tab_settings", "tab_about"};

TEST_F(ShellWindowTest, The700PixelWindowHasTheSidePanelAnd699TheAppBarAndBottomBar) {
    setWidth(700);
    EXPECT_TRUE(find(QStringLiteral("sideNavigationPanel")));
    for (const QString& tab : kAllTabs) {
        EXPECT_TRUE(find(tab)) << tab.toStdString();
    }
    EXPECT_FALSE(find(QStringLiteral("appBar")));
    EXPECT_FALSE(find(QStringLiteral("bottomTabBar")));

    setWidth(699);
    EXPECT_FALSE(find(QStringLiteral("sideNavigationPanel")));
    EXPECT_TRUE(find(QStringLiteral("appBar")));
    EXPECT_TRUE(find(QStringLiteral("menuButton")));
    QQuickItem* bar = find(QStringLiteral("bottomTabBar"));
    ASSERT_TRUE(bar);
    // Three tabs in the bottom bar; the app bar's settings button is the fourth name.
    for (const char* tab : {"tab_power", "tab_history", "tab_devices"}) {
        QQuickItem* button = find(QString::fromLatin1(tab));
        ASSERT_TRUE(button) << tab;
        EXPECT_TRUE(bar->isAncestorOf(button)) << tab;
    }
    QQuickItem* settings = find(QStringLiteral("tab_settings"));
    ASSERT_TRUE(settings);
    EXPECT_TRUE(find(QStringLiteral("appBar"))->isAncestorOf(settings));
    EXPECT_FALSE(find(QStringLiteral("tab_about")));
}

TEST_F(ShellWindowTest, TheNarrowLayoutIsMadeTheFirstTimeTheWindowIsNarrowAndKept) {
    // Made at all, shown or not: a wide window's start goes without the narrow layout.
    const auto made = [&](const char* name) {
        std::vector<QQuickItem*> items;
        collect(host->window()->contentItem(), items);
        return std::any_of(items.begin(), items.end(),
                           [&](QQuickItem* item) { return item->objectName() == QLatin1String(name); });
    };
    const char* const narrowOnly[] = {"appBar", "menuButton", "bottomTabBar"};
    for (const char* name : narrowOnly) {
        EXPECT_FALSE(made(name)) << name;
    }
    setWidth(699);
    for (const char* name : narrowOnly) {
        EXPECT_TRUE(find(QString::fromLatin1(name))) << name;
    }
    setWidth(800);
    for (const char* name : narrowOnly) {
        EXPECT_TRUE(made(name)) << name << " is kept";
        EXPECT_FALSE(find(QString::fromLatin1(name))) << name << " is hidden";
    }
}

TEST_F(ShellWindowTest, ATabChosenInEitherLayoutShowsItsPageAndTheBottomBarFollows) {
    setWidth(700);
    click(QStringLiteral("tab_devices"));
    runLoopFor(50ms);
    EXPECT_EQ(homeTab.state(), HomeTab::devices);
    EXPECT_TRUE(find(QStringLiteral("devicesPage")));
    EXPECT_FALSE(find(QStringLiteral("powerPage")));
    setWidth(699);
    EXPECT_EQ(vm->currentTab(), int(HomeTab::devices));
    click(QStringLiteral("tab_history"));
    runLoopFor(50ms);
    EXPECT_EQ(homeTab.state(), HomeTab::history);
    EXPECT_TRUE(find(QStringLiteral("historyPage")));
}

TEST_F(ShellWindowTest, TabReachesTheNavigationEntriesAndEnterOrSpaceChoosesOne) {
    const struct {
        int width;
        const char* from;
        const char* next;
        Qt::Key key;
        HomeTab chosen;
    } rows[] = {
        {800, "tab_power", "tab_history", Qt::Key_Return, HomeTab::history},
        {800, "tab_settings", "tab_about", Qt::Key_Space, HomeTab::about},
        {699, "tab_power", "tab_history", Qt::Key_Enter, HomeTab::history},
        {699, "tab_history", "tab_devices", Qt::Key_Space, HomeTab::devices},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.width);
        SCOPED_TRACE(row.next);
        setWidth(row.width);
        vm->switchTab(int(HomeTab::power));
        runLoopFor(50ms);
        QQuickItem* from = find(QString::fromLatin1(row.from));
        ASSERT_TRUE(from);
        from->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(host->window(), Qt::Key_Tab);
        QQuickItem* focused = host->window()->activeFocusItem();
        ASSERT_TRUE(focused);
        ASSERT_EQ(focused->objectName(), QString::fromLatin1(row.next));
        // The entry shows that it has the focus.
        EXPECT_TRUE(focused->property("visualFocus").toBool());
        QTest::keyClick(host->window(), row.key);
        runLoopFor(50ms);
        EXPECT_EQ(vm->currentTab(), int(row.chosen));
    }
}

TEST_F(ShellWindowTest, NarrowingTheWindowOnSettingsOrAboutSwitchesToPowerAfterTheFrame) {
    for (const char* tab : {"tab_about", "tab_settings"}) {
        SCOPED_TRACE(tab);
        setWidth(800);
        click(QString::fromLatin1(tab));
        runLoopFor(50ms);
        ASSERT_GE(vm->currentTab(), 3);
        host->window()->resize(699, 600);
        ASSERT_TRUE(runLoopUntil([&] { return vm->currentTab() == int(HomeTab::power); }, 2s));
        EXPECT_EQ(homeTab.state(), HomeTab::power);
        EXPECT_TRUE(find(QStringLiteral("powerPage")));
    }
}

TEST_F(ShellWindowTest, TheDrawerPushesSettingsAndAboutAsPagesAndLeavesTheTabAlone) {
    setWidth(699);
    click(QStringLiteral("tab_history"));
    const struct {
        const char* entry;
        const char* page;
        // The text the bar beside the back arrow shows (the about page names the app below it).
        const char* titleId;
    } rows[] = {{"drawer_settings", "settingsPage", "settingsTab.title"},
                {"drawer_about", "aboutPage", nullptr}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.entry);
        click(QStringLiteral("menuButton"));
        ASSERT_TRUE(waitFor(QString::fromLatin1(row.entry)));
        click(QString::fromLatin1(row.entry));
        ASSERT_TRUE(waitFor(QStringLiteral("pageBackButton")));
        QQuickItem* title = find(QStringLiteral("pageTitle"));
        EXPECT_EQ(title ? title->property("text").toString() : QString(),
                  row.titleId ? qtTrId(row.titleId) : QString());
        // The pushed page; the tab's own instance stays hidden behind the history tab.
        EXPECT_TRUE(find(QString::fromLatin1(row.page)));
        EXPECT_EQ(vm->currentTab(), int(HomeTab::history));
        // The drawer has closed; the page is the one route left, and its back button ends it.
        EXPECT_EQ(context->navigator()->depth(), 1);
        click(QStringLiteral("pageBackButton"));
        ASSERT_TRUE(runLoopUntil([&] { return context->navigator()->depth() == 0; }, 2s));
        runLoopFor(100ms);
        EXPECT_FALSE(find(QString::fromLatin1(row.page)));
    }
    // The app bar's settings button pushes the settings page too.
    click(QStringLiteral("tab_settings"));
    ASSERT_TRUE(waitFor(QStringLiteral("pageBackButton")));
    QTest::keyClick(host->window(), Qt::Key_Escape);
    ASSERT_TRUE(runLoopUntil([&] { return context->navigator()->depth() == 0; }, 2s));
    EXPECT_EQ(vm->currentTab(), int(HomeTab::history));
}

TEST_F(ShellWindowTest, TheActionButtonShowsOnPowerHistoryAndDevicesOnlyAndNotWhileSelecting) {
    setWidth(800);
    const struct {
        const char* tab;
        bool shown;
    } rows[] = {{"tab_power", true},
                {"tab_history", true},
                {"tab_devices", true},
                {"tab_settings", false},
                {"tab_about", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tab);
        click(QString::fromLatin1(row.tab));
        runLoopFor(50ms);
        EXPECT_EQ(find(QStringLiteral("actionButton")) != nullptr, row.shown);
    }
    click(QStringLiteral("tab_history"));
    vm->setHistorySelectionMode(true);
    runLoopFor(50ms);
    EXPECT_FALSE(find(QStringLiteral("actionButton")));
    vm->setHistorySelectionMode(false);
    runLoopFor(50ms);
    EXPECT_TRUE(find(QStringLiteral("actionButton")));
}

// The action button floats over the page's list: at its end the list leaves room for the
// button, so once scrolled there its last row's trailing control (the power tab's section
// toggle, a history row's menu, a favourite's drag handle) lies clear above the button, in
// the narrow window (above the bottom bar) and the wide one.
TEST_F(ShellWindowTest, EachListEndsAboveTheActionButtonOnceScrolledToItsEnd) {
    const struct {
        const char* tab;
        const char* list;
    } rows[] = {{"tab_power", "powerList"}, {"tab_history", "historyList"}, {"tab_devices", "favoriteList"}};
    for (int width : {420, 820}) {
        setWidth(width);
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.tab) + " at " + std::to_string(width));
            click(QString::fromLatin1(row.tab));
            runLoopFor(50ms);
            QQuickItem* button = find(QStringLiteral("actionButton"));
            ASSERT_TRUE(button);
            // An empty list hides itself; its geometry still holds.
            std::vector<QQuickItem*> items;
            collect(host->window()->contentItem(), items);
            const auto list = std::find_if(items.begin(), items.end(), [&](QQuickItem* item) {
                return item->objectName() == QLatin1String(row.list);
            });
            ASSERT_NE(list, items.end());
            QMetaObject::invokeMethod(*list, "positionViewAtEnd");
            runLoopFor(50ms);
            // The lowest point a row reaches at the list's end, in the window.
            const double lastRowBottom =
                (*list)
                    ->mapToScene(QPointF(0, (*list)->height() - (*list)->property("bottomMargin").toReal()))
                    .y();
            const QRectF buttonRect = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
            EXPECT_LE(lastRowBottom, buttonRect.top());
            EXPECT_GT(lastRowBottom, buttonRect.top() - buttonRect.height())
                << "more room than the button needs";
        }
    }
}

TEST_F(ShellWindowTest, TheServerFailureEntryShowsOnlyAfterStartUpAndRestartsThroughTheSheet) {
    setWidth(800);
    // A stopped server before the start-up has finished is no failure yet.
    EXPECT_FALSE(find(QStringLiteral("serverFailureEntry")));
    finishStartup();
    ASSERT_TRUE(find(QStringLiteral("serverFailureEntry")));
    setWidth(699);
    EXPECT_TRUE(find(QStringLiteral("serverFailureButton")));
    EXPECT_FALSE(find(QStringLiteral("tab_settings")));
    // The drawer never shows the entry.
    click(QStringLiteral("menuButton"));
    ASSERT_TRUE(waitFor(QStringLiteral("drawer_about")));
    EXPECT_FALSE(find(QStringLiteral("serverFailureEntry")));
    QTest::keyClick(host->window(), Qt::Key_Escape);
    ASSERT_TRUE(runLoopUntil([&] { return context->navigator()->depth() == 0; }, 2s));
    runLoopFor(300ms);

    // Cancelling the sheet changes nothing.
    click(QStringLiteral("serverFailureButton"));
    ASSERT_TRUE(waitFor(QStringLiteral("confirmSheetButton")));
    QTest::keyClick(host->window(), Qt::Key_Escape);
    ASSERT_TRUE(runLoopUntil([&] { return context->navigator()->depth() == 0; }, 2s));
    runLoopFor(300ms);
    EXPECT_EQ(events, (QStringList{"startup", "sheet"}));
    EXPECT_TRUE(find(QStringLiteral("serverFailureButton")));

    // From the panel's entry: restart, toast, quick scan, and the entry goes.
    setWidth(800);
    click(QStringLiteral("serverFailureEntry"));
    ASSERT_TRUE(waitFor(QStringLiteral("confirmSheetButton")));
    click(QStringLiteral("confirmSheetButton"));
    ASSERT_TRUE(runLoopUntil([&] { return events.contains(QStringLiteral("scan")); }, 5s));
    EXPECT_EQ(events,
              (QStringList{"startup", "sheet", "sheet", "restart", "toast:Server restarted", "scan"}));
    runLoopFor(100ms);
    EXPECT_FALSE(find(QStringLiteral("serverFailureEntry")));
    EXPECT_TRUE(context->toasts()->isShown());
    EXPECT_EQ(context->toasts()->text(), QStringLiteral("Server restarted"));
}

// A start-up that failed before the server came up says so through its own notices; the
// shell never offers the server-failure entry then, in either layout, not even when the
// server stops later.
TEST_F(ShellWindowTest, FailedStartupNeverShowsTheIndicator) {
    startupFails = true;
    bool done = false;
    [](ShellViewModel* shell, bool* out) -> QCoro::Task<> {
        co_await shell->runPostFrame();
        *out = true;
    }(vm.get(), &done);
    ASSERT_TRUE(runLoopUntil([&] { return done; }, 5s));
    EXPECT_EQ(events, QStringList{QStringLiteral("startup failed")});
    for (const bool stoppedLater : {false, true}) {
        SCOPED_TRACE(stoppedLater ? "after the server ran and stopped" : "right after the start-up");
        if (stoppedLater) {
            server.set(true);
            runLoopFor(20ms);
            server.set(false);
        }
        setWidth(800);
        EXPECT_FALSE(find(QStringLiteral("serverFailureEntry")));
        EXPECT_TRUE(find(QStringLiteral("tab_settings")));
        setWidth(699);
        EXPECT_FALSE(find(QStringLiteral("serverFailureButton")));
        EXPECT_TRUE(find(QStringLiteral("tab_settings")));
    }
}

TEST_F(ShellWindowTest, TheAboutTabShowsNameVersionAndOpensTheLicencePage) {
    setWidth(800);
    // The window's own height: the links stand below the first 600 pixels.
    host->window()->resize(800, 680);
    click(QStringLiteral("tab_about"));
    runLoopFor(100ms);
    ASSERT_TRUE(find(QStringLiteral("aboutPage")));
    EXPECT_TRUE(find(QStringLiteral("aboutVersion")));
    EXPECT_FALSE(find(QStringLiteral("pageBackButton")));
    // The content is at most 500 wide and centred beside the 220-pixel panel.
    QQuickItem* description = find(QStringLiteral("aboutDescription"));
    ASSERT_TRUE(description);
    EXPECT_LE(description->width(), 500);
    click(QStringLiteral("aboutLicenses"));
    ASSERT_TRUE(waitFor(QStringLiteral("licenceList")));
    EXPECT_EQ(context->navigator()->depth(), 1);
    QTest::keyClick(host->window(), Qt::Key_Escape);
    ASSERT_TRUE(runLoopUntil([&] { return context->navigator()->depth() == 0; }, 2s));
}

// A licence's name takes a click: its full text opens on a page of its own that scrolls, and
// Escape goes back to the list. Under Arabic the list keeps to the right.
TEST_F(ShellWindowTest, ALicenceNameOpensItsText) {
    for (const AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        SCOPED_TRACE(locale == AppLocale::ar ? "Arabic" : "English");
        context->theme()->setLocale(locale);
        setWidth(800);
        host->window()->resize(800, 680);
        click(QStringLiteral("tab_about"));
        runLoopFor(100ms);
        click(QStringLiteral("aboutLicenses"));
        QQuickItem* list = waitFor(QStringLiteral("licenceList"));
        ASSERT_TRUE(list);
        QQuickItem* link = find(QStringLiteral("licenceLink_0"));
        ASSERT_TRUE(link);
        const QRectF linkRect = link->mapRectToScene(QRectF(0, 0, link->width(), link->height()));
        const QRectF listRect = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        EXPECT_EQ(linkRect.center().x() > listRect.center().x(), locale == AppLocale::ar)
            << "the licence name at the row's start side";
        click(QStringLiteral("licenceLink_0"));
        QQuickItem* text = waitFor(QStringLiteral("licenceText"));
        ASSERT_TRUE(text);
        EXPECT_EQ(context->navigator()->depth(), 2);
        EXPECT_GT(text->property("count").toInt(), 20);
        EXPECT_GT(text->property("contentHeight").toReal(), text->height()) << "a long text scrolls";
        QQuickItem* title = nullptr;
        std::vector<QQuickItem*> items;
        collect(host->window()->contentItem(), items);
        for (QQuickItem* item : items) {
            if (item->objectName() == QLatin1String("pageTitle") && shownOnScreen(item) &&
                item->property("text").toString() == QLatin1String("Qt")) {
                title = item;
            }
        }
        EXPECT_TRUE(title) << "the page is titled with the component's name";
        QTest::keyClick(host->window(), Qt::Key_Escape);
        ASSERT_TRUE(runLoopUntil([&] { return context->navigator()->depth() == 1; }, 2s));
        QTest::keyClick(host->window(), Qt::Key_Escape);
        ASSERT_TRUE(runLoopUntil([&] { return context->navigator()->depth() == 0; }, 2s));
        click(QStringLiteral("tab_power"));
        runLoopFor(100ms);
    }
    context->theme()->setLocale(AppLocale::en);
}

// The about tab stays made once shown: the copyright year is read again each time it is
// shown, so a year that turned while the app ran shows after leaving and coming back.
TEST_F(ShellWindowTest, TheAboutTabShowsTheNewYearWhenShownAgain) {
    setWidth(800);
    click(QStringLiteral("tab_about"));
    runLoopFor(100ms);
    QQuickItem* page = find(QStringLiteral("aboutPage"));
    ASSERT_TRUE(page);
    auto* screens = page->property("screens").value<ShellScreens*>();
    ASSERT_TRUE(screens && screens->about());
    QDate today(2031, 12, 31);
    screens->about()->setToday([&today] { return today; });
    const auto copyright = [&] {
        QQuickItem* line = find(QStringLiteral("aboutCopyright"));
        return line ? line->property("text").toString() : QString();
    };
    const auto showAboutAgain = [&] {
        click(QStringLiteral("tab_power"));
        runLoopFor(100ms);
        EXPECT_FALSE(find(QStringLiteral("aboutPage")));
        click(QStringLiteral("tab_about"));
        runLoopFor(100ms);
    };
    for (const QDate& day : {QDate(2031, 12, 31), QDate(2032, 1, 1)}) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        today = day;
        showAboutAgain();
        EXPECT_TRUE(copyright().startsWith(QStringLiteral("\u00A9 %1 ").arg(day.year())))
            << copyright().toStdString();
    }
}

TEST_F(ShellWindowTest, TheAboutContentIsAtMost500WideWithAtLeast16AtTheSides) {
    const struct {
        int window;
        // The tab's width beside the 220-pixel panel (a narrow window has no about tab).
        double page;
        double content;
    } rows[] = {{1000, 780, 500}, {800, 580, 500}, {720, 500, 468}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.window);
        setWidth(row.window);
        vm->switchTab(int(HomeTab::about));
        runLoopFor(50ms);
        QQuickItem* page = find(QStringLiteral("aboutPage"));
        QQuickItem* name = find(QStringLiteral("aboutAppName"));
        ASSERT_TRUE(page && name);
        EXPECT_EQ(page->width(), row.page);
        EXPECT_EQ(name->width(), row.content);
        const double left = name->mapToItem(page, QPointF(0, 0)).x();
        EXPECT_EQ(left, std::max(16.0, (row.page - row.content) / 2));
    }
}

} // namespace
} // namespace tavrimex
