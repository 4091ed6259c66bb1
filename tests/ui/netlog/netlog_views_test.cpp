// The network log page, the language dialog and the welcome wizard in the app's QML window,
// offscreen, each over a model the test builds on real settings: clicks by geometry reach
// the flows, the wizard's button turns one page per animation and finishes, and no text
// item of these views renders data as rich text.
#include "async_test.h"
#include "quick_test_support.h"
#include "settings_test_support.h"

#include "core/network_log/network_log_notifier.h"
#include "ui/netlog/network_log_screens.h"
#include "ui/settings/language_screens.h"
#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/route_stack.h"
#include "ui/shared/toast_presenter.h"
#include "ui/shared/ui_context.h"
#include "ui/welcome/welcome_screens.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Tavrimex_UiPlugin)

using namespace tavrimex;
using namespace tavrimex::test;
using namespace std::chrono_literals;

namespace {

const QString kHostile = QStringLiteral("<b>x</b> <img src=\"http://127.0.0.1:9/i.png\">");

QCoro::Task<std::optional<bool>> noAnswer() {
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> noFile() {
    co_return std::nullopt;
}

// The open view's answer, once it has closed.
struct Shown {
    std::optional<QVariant> answer;
};
QCoro::Task<> show(QuickDialogService* dialogs, QString view, QObject* model, Shown* out) {
    out->answer = co_await dialogs->showView(view, model);
}

class NetlogViewsTest : public SettingsFixture {
protected:
    void expectPlainTexts(int atLeastShowingFixture) {
        int showing = 0;
        for (QQuickItem* item : f.allItems()) {
            if (!item->inherits("QQuickText") || item->property("text").toString().isEmpty()) {
                continue;
            }
            // A button's icon label shows its fixed caption, never data.
            if (item->parentItem() && item->parentItem()->inherits("QQuickIconLabel")) {
                continue;
            }
            if (item->property("text").toString().contains(QStringLiteral("<b>"))) {
                ++showing;
            }
            EXPECT_EQ(item->property("textFormat").toInt(), 0 /* Text.PlainText */)
                << item->objectName().toStdString() << ": "
                << item->property("text").toString().toStdString();
        }
        EXPECT_GE(showing, atLeastShowingFixture);
    }

    QuickWindowFixture f;
};

} // namespace

TEST_F(NetlogViewsTest, TheNetworkLogPageShowsPlainLinesAndClearEmptiesIt) {
    NetworkLogNotifier log;
    runTask(settings.setDeviceName(kHostile));
    log.appendNetworkLog(QStringLiteral("[TCP] ") + kHostile);
    NetworkLogPorts deps;
    deps.log = &log;
    deps.settings = &settings;
    deps.persistence = persistence;
    deps.texts = texts();
    deps.confirm = [](QString, QString) { return noAnswer(); };
    deps.executablePath = QStringLiteral("/opt/tavrimex/tavrimex");
    deps.systemInfo = kHostile;
    NetworkLogViewModel model(std::move(deps));

    Shown shown;
    show(f.context().dialogs(), QStringLiteral("NetworkLogPage"), &model, &shown);
    QQuickItem* clear = f.waitFor(QStringLiteral("networkLogClear"));
    ASSERT_TRUE(clear);
    EXPECT_EQ(f.context().navigator()->depth(), 1);
    EXPECT_FALSE(f.find(QStringLiteral("networkLogEmpty")));
    // The log line, and on the information tab the device name, the settings and the system text.
    expectPlainTexts(4);

    f.click(clear);
    ASSERT_TRUE(runLoopUntil([&] { return log.state().isEmpty(); }, 2s));
    EXPECT_TRUE(f.waitFor(QStringLiteral("networkLogEmpty")));
    EXPECT_FALSE(f.find(QStringLiteral("networkLogCopy"))->isEnabled());
    EXPECT_TRUE(f.find(QStringLiteral("networkLogCopyDiagnostics"))->isEnabled());

    f.key(Qt::Key_Escape);
    ASSERT_TRUE(runLoopUntil([&] { return shown.answer.has_value(); }, 5s));
    EXPECT_TRUE(shown.answer->isNull());
    EXPECT_TRUE(f.waitForNoRoutes());
}

// A click on an entry, the marked one too, stores it, rebuilds the tray (its menu is in the
// language) and closes the dialog.
TEST_F(NetlogViewsTest, ALanguageEntryIsStoredRebuildsTheTrayAndClosesTheDialog) {
    int trays = 0;
    LanguageDialogPorts deps;
    deps.settings = &settings;
    deps.texts = texts();
    deps.initTray = [&] { ++trays; };
    LanguageDialogViewModel model(std::move(deps));
    struct Case {
        const char* entry;
        std::optional<QString> stored;
    };
    for (const Case& c :
         {Case{"languageChoice_system", std::nullopt}, Case{"languageChoice_de", QStringLiteral("de")},
          Case{"languageChoice_de", QStringLiteral("de")}}) {
        SCOPED_TRACE(c.entry);
        const int before = trays;
        Shown shown;
        show(f.context().dialogs(), QStringLiteral("LanguageDialog"), &model, &shown);
        QQuickItem* entry = f.waitFor(QString::fromLatin1(c.entry));
        ASSERT_TRUE(entry);
        f.click(entry);
        ASSERT_TRUE(runLoopUntil([&] { return shown.answer.has_value(); }, 5s));
        EXPECT_EQ(settings.state().locale, c.stored);
        EXPECT_EQ(trays, before + 1);
        EXPECT_TRUE(f.waitForNoRoutes());
    }
}

namespace {

QRectF sceneRect(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Inside the window and every clipping ancestor (the dialog's scrolling viewport).
bool fullyShown(QQuickItem* item) {
    const QRectF whole = sceneRect(item);
    QRectF shown = whole.intersected(QRectF(QPointF(0, 0), item->window()->size()));
    for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
        if (up->clip()) {
            shown = shown.intersected(sceneRect(up));
        }
    }
    return shown.width() >= whole.width() - 0.5 && shown.height() >= whole.height() - 0.5;
}

void wheelDown(QQuickWindow& window, QPointF at) {
    QWheelEvent event(at, window.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Flickable reads the wheel's speed from the events' times, as a real wheel sends them.
    static quint64 clock = 0;
    clock += 50;
    event.setTimestamp(clock);
    QCoreApplication::sendEvent(&window, &event);
}

} // namespace

// The button at the end of the title row takes a real press: it starts the export, which
// asks the save dialog for a file with the suggested name.
TEST_F(NetlogViewsTest, ThePressedExportButtonAsksTheSaveDialog) {
    QStringList asked;
    LanguageDialogPorts deps;
    deps.settings = &settings;
    deps.texts = texts();
    deps.assetDir = QStringLiteral(TRANSLATION_ASSET_DIR);
    deps.saveDialog = [&asked](QString suggested) {
        asked << suggested;
        return noFile();
    };
    LanguageDialogViewModel model(std::move(deps));
    Shown shown;
    show(f.context().dialogs(), QStringLiteral("LanguageDialog"), &model, &shown);
    QQuickItem* button = f.waitFor(QStringLiteral("languageExport"));
    ASSERT_TRUE(button);
    f.clickAt(sceneRect(button).center());
    ASSERT_TRUE(runLoopUntil([&] { return !asked.isEmpty(); }, 3s)) << "the press never reached the button";
    EXPECT_TRUE(asked.front().endsWith(QStringLiteral("(en).json")));
    f.context().dialogs()->dismissAll();
    EXPECT_TRUE(f.waitForNoRoutes());
}

// Twenty-three entries do not fit an 800 x 600 window: the list scrolls under the wheel to
// its last language, which then takes a press; the Cancel button stays in view throughout.
TEST_F(NetlogViewsTest, TheLanguageListScrollsToItsLastEntry) {
    LanguageDialogPorts deps;
    deps.settings = &settings;
    deps.texts = texts();
    LanguageDialogViewModel model(std::move(deps));
    Shown shown;
    show(f.context().dialogs(), QStringLiteral("LanguageDialog"), &model, &shown);
    QQuickItem* scroller = f.waitFor(QStringLiteral("dialogScroller"));
    QQuickItem* last = f.find(QStringLiteral("languageChoice_zh-Hant"));
    QQuickItem* cancel = f.find(QStringLiteral("languageDialogCancel"));
    ASSERT_TRUE(scroller && last && cancel);
    ASSERT_TRUE(f.find(QStringLiteral("dialogScrollBar"))) << "nothing shows that the list scrolls";
    EXPECT_FALSE(fullyShown(last));
    EXPECT_TRUE(fullyShown(cancel));
    const QPointF over = scroller->mapToScene(QPointF(scroller->width() / 2, scroller->height() / 2));
    for (int notch = 0; notch < 60 && !fullyShown(last); ++notch) {
        wheelDown(f.window(), over);
        runLoopFor(30ms);
    }
    runLoopFor(400ms);
    ASSERT_TRUE(fullyShown(last)) << "the wheel did not reach the last language";
    EXPECT_TRUE(fullyShown(cancel));
    f.clickAt(sceneRect(last).center());
    ASSERT_TRUE(runLoopUntil([&] { return shown.answer.has_value(); }, 5s));
    EXPECT_EQ(settings.state().locale, QStringLiteral("zh-Hant"));
    EXPECT_TRUE(f.waitForNoRoutes());
}

// In the narrow layout the page lies over the pushed settings page; in both tabs the wheel
// over the content scrolls it down to its buttons (Copy and Clear, Copy and Reset).
TEST_F(NetlogViewsTest, TheNarrowPageScrollsUnderTheWheelInBothTabs) {
    f.window().resize(420, 480);
    ASSERT_TRUE(runLoopUntil([&] { return f.window().width() == 420; }, 2s));
    runLoopFor(100ms);
    QQuickItem* settingsButton = f.waitFor(QStringLiteral("tab_settings"));
    ASSERT_TRUE(settingsButton);
    f.click(settingsButton);
    ASSERT_TRUE(f.waitFor(QStringLiteral("settingsPage")));

    NetworkLogNotifier log;
    for (int line = 0; line < 30; ++line) {
        log.appendNetworkLog(QStringLiteral("[TCP] Line %1 of the log").arg(line));
    }
    NetworkLogPorts deps;
    deps.log = &log;
    deps.settings = &settings;
    deps.persistence = persistence;
    deps.texts = texts();
    deps.confirm = [](QString, QString) { return noAnswer(); };
    deps.executablePath = QStringLiteral("/opt/tavrimex/tavrimex");
    deps.systemInfo = QStringLiteral("Linux");
    NetworkLogViewModel model(std::move(deps));
    Shown shown;
    show(f.context().dialogs(), QStringLiteral("NetworkLogPage"), &model, &shown);
    ASSERT_TRUE(f.waitFor(QStringLiteral("networkLogLogTab")));
    EXPECT_EQ(f.context().navigator()->depth(), 2);

    const struct {
        const char* tab;
        const char* scroller;
        const char* buttons[2];
    } rows[] = {{"networkLogTabLog", "networkLogLogTab", {"networkLogCopy", "networkLogClear"}},
                {"networkLogTabInfo", "networkLogInfoTab", {"networkLogCopyDiagnostics", "networkLogReset"}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tab);
        f.click(f.find(QString::fromLatin1(row.tab)));
        runLoopFor(500ms);
        QQuickItem* scroller = f.find(QString::fromLatin1(row.scroller));
        QQuickItem* first = f.find(QString::fromLatin1(row.buttons[0]));
        QQuickItem* second = f.find(QString::fromLatin1(row.buttons[1]));
        ASSERT_TRUE(scroller && first && second);
        ASSERT_FALSE(fullyShown(second)) << "the window shows the whole tab: nothing to scroll";
        const QPointF over = scroller->mapToScene(QPointF(scroller->width() / 2, scroller->height() / 2));
        for (int notch = 0; notch < 40 && !fullyShown(second); ++notch) {
            wheelDown(f.window(), over);
            runLoopFor(30ms);
        }
        runLoopFor(400ms);
        EXPECT_GT(scroller->property("contentY").toDouble(), 0) << "the wheel did not move the content";
        EXPECT_TRUE(fullyShown(first));
        EXPECT_TRUE(fullyShown(second));
    }
    f.context().dialogs()->dismissAll();
}

// Fault: every new line reset the log's rows and the page remade all of them (up to 300), so
// lines arriving faster than it could remake them held the window's thread for good. On the
// open page with the log full, new lines move the rows shown and reuse them: none is remade,
// the log is never reset, and the page still begins with the oldest line kept.
TEST_F(NetlogViewsTest, NewLinesReuseTheShownRowsAndNeverResetTheLog) {
    NetworkLogNotifier log;
    for (int line = 0; line < kMaxNetworkLogEntries; ++line) {
        log.appendNetworkLog(QStringLiteral("[TCP] Line %1 of the log").arg(line));
    }
    NetworkLogPorts deps;
    deps.log = &log;
    deps.settings = &settings;
    deps.persistence = persistence;
    deps.texts = texts();
    deps.confirm = [](QString, QString) { return noAnswer(); };
    deps.executablePath = QStringLiteral("/opt/tavrimex/tavrimex");
    NetworkLogViewModel model(std::move(deps));
    Shown shown;
    show(f.context().dialogs(), QStringLiteral("NetworkLogPage"), &model, &shown);
    ASSERT_TRUE(f.waitFor(QStringLiteral("networkLogLogTab")));

    const auto rows = [&] {
        QSet<QQuickItem*> found;
        for (QQuickItem* item : f.allItems()) {
            if (item->objectName() == QLatin1String("networkLogLine")) {
                found.insert(item);
            }
        }
        return found;
    };
    const QSet<QQuickItem*> before = rows();
    ASSERT_FALSE(before.isEmpty());
    EXPECT_LT(before.size(), 100) << "rows made for lines out of view";
    int destroyed = 0;
    for (QQuickItem* row : before) {
        QObject::connect(row, &QObject::destroyed, [&] { ++destroyed; });
    }
    QSignalSpy resets(model.lines(), &QAbstractItemModel::modelAboutToBeReset);
    for (int line = kMaxNetworkLogEntries; line < kMaxNetworkLogEntries + 40; ++line) {
        log.appendNetworkLog(QStringLiteral("[TCP] Line %1 of the log").arg(line));
        runLoopFor(5ms);
    }
    runLoopFor(100ms);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(destroyed, 0);
    EXPECT_TRUE(rows().subtract(before).isEmpty()) << "rows made anew for new lines";

    QQuickItem* first = nullptr;
    for (QQuickItem* item : f.allItems()) {
        if (item->objectName() == QLatin1String("networkLogLineText") && item->isVisible() &&
            (!first || sceneRect(item).top() < sceneRect(first).top())) {
            first = item;
        }
    }
    ASSERT_TRUE(first);
    EXPECT_EQ(first->property("text").toString(), QStringLiteral("[TCP] Line 40 of the log"));
    f.context().dialogs()->dismissAll();
}

// Two quick presses turn one page; each later press waits for the animation; the last
// page's button stores welcome_completed and the wizard goes.
TEST_F(NetlogViewsTest, TheWizardsButtonTurnsOnePageAtATimeAndFinishes) {
    WelcomePorts deps;
    deps.persistence = std::make_shared<PersistenceService>(persistence);
    deps.settings = &settings;
    WelcomeViewModel model(std::move(deps));
    Shown shown;
    show(f.context().dialogs(), QStringLiteral("WelcomeWizard"), &model, &shown);
    QQuickItem* button = f.waitFor(QStringLiteral("welcomePrimary"));
    ASSERT_TRUE(button);
    EXPECT_EQ(f.context().navigator()->depth(), 0) << "Escape must not skip the wizard";

    f.click(button);
    f.click(button);
    EXPECT_TRUE(model.animating());
    ASSERT_TRUE(runLoopUntil([&] { return !model.animating(); }, 3s));
    EXPECT_EQ(model.currentPage(), 1);

    f.click(button);
    ASSERT_TRUE(runLoopUntil([&] { return !model.animating() && model.currentPage() == 2; }, 3s));
    EXPECT_TRUE(model.lastPage());
    EXPECT_FALSE(persistence.welcomeCompleted());

    f.click(button);
    ASSERT_TRUE(runLoopUntil([&] { return shown.answer.has_value(); }, 5s));
    EXPECT_EQ(*shown.answer, QVariant(true));
    EXPECT_EQ(reopened()->getBool(QStringLiteral("welcome_completed")), true);
}

// Whatever the window, the wizard's content ends above its button: where it does not fit it
// scrolls, shows that it does beside the pages, and its end (the page dots) comes into view
// above the button.
TEST_F(NetlogViewsTest, TheWelcomeContentEndsAboveTheButton) {
    WelcomePorts deps;
    deps.persistence = std::make_shared<PersistenceService>(persistence);
    deps.settings = &settings;
    WelcomeViewModel model(std::move(deps));
    Shown shown;
    show(f.context().dialogs(), QStringLiteral("WelcomeWizard"), &model, &shown);
    ASSERT_TRUE(f.waitFor(QStringLiteral("welcomePrimary")));
    for (const QSize size : {QSize(400, 500), QSize(600, 700), QSize(820, 680), QSize(820, 1000)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        f.window().resize(size);
        runLoopFor(100ms);
        QQuickItem* content = f.find(QStringLiteral("welcomeContent"));
        QQuickItem* button = f.find(QStringLiteral("welcomePrimary"));
        QQuickItem* dots = f.find(QStringLiteral("welcomeDots"));
        ASSERT_TRUE(content && button && dots);
        const double buttonTop = sceneRect(button).top();
        const QRectF view = sceneRect(content);
        EXPECT_LE(view.bottom(), buttonTop + 0.5) << "the content reaches under the button";
        EXPECT_TRUE(content->clip());
        const double overflow = content->property("contentHeight").toReal() - content->height();
        EXPECT_EQ(f.find(QStringLiteral("welcomeScrollBar")) != nullptr &&
                      f.find(QStringLiteral("welcomeScrollBar"))->property("policy").toInt() ==
                          2 /* AlwaysOn */,
                  overflow > 0.5)
            << "overflow " << overflow;
        if (overflow > 0.5) {
            // The scroll bar keeps a lane of its own: it never lies over the pages' strip,
            // where the next page peeks in at the edge.
            QQuickItem* bar = f.find(QStringLiteral("welcomeScrollBar"));
            QQuickItem* pages = f.find(QStringLiteral("welcomePages"));
            ASSERT_TRUE(bar && pages);
            EXPECT_FALSE(sceneRect(bar).intersects(sceneRect(pages))) << "the scroll bar lies over the pages";
        }
        // The bar's fade lies over the content only while the dots are not all in view: dots
        // that show are never drawn half under it.
        const auto dotsClearOfTheFade = [&] {
            const QRectF dotsRect = sceneRect(dots);
            QQuickItem* fade = f.find(QStringLiteral("welcomeBarFade"));
            return !(fade && view.contains(dotsRect) && sceneRect(fade).intersects(dotsRect));
        };
        EXPECT_TRUE(dotsClearOfTheFade()) << "at the top, the dots in view lie under the fade";
        content->setProperty("contentY", std::max(0.0, overflow));
        runLoopFor(20ms);
        EXPECT_TRUE(view.contains(sceneRect(dots))) << "the dots at the end show above the button";
        EXPECT_TRUE(dotsClearOfTheFade()) << "at the end, the dots lie under the fade";
        content->setProperty("contentY", 0);
    }
    f.window().resize(800, 600);
}

namespace {

// The part of an item the window shows: inside the window and every clipping item around it.
QRectF shownPart(QQuickItem* item) {
    QRectF shown = sceneRect(item).intersected(QRectF(QPointF(0, 0), item->window()->size()));
    for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
        if (up->clip()) {
            shown = shown.intersected(sceneRect(up));
        }
    }
    return shown;
}

} // namespace

// Pins: "Copied to clipboard" lay over the log's Copy and Clear buttons for its 4 s: the toast
// kept clear of the shell's buttons but not of a page's own. While it shows, no button of the
// page lies under it, wherever the page was scrolled.
TEST_F(NetlogViewsTest, TheCopiedToastLiesOverNoButtonOfThePage) {
    f.window().resize(420, 480);
    ASSERT_TRUE(runLoopUntil([&] { return f.window().width() == 420; }, 2s));
    NetworkLogNotifier log;
    for (int line = 0; line < 30; ++line) {
        log.appendNetworkLog(QStringLiteral("[TCP] Line %1 of the log").arg(line));
    }
    NetworkLogPorts deps;
    deps.log = &log;
    deps.settings = &settings;
    deps.persistence = persistence;
    deps.texts = texts();
    deps.confirm = [](QString, QString) { return noAnswer(); };
    deps.executablePath = QStringLiteral("/opt/tavrimex/tavrimex");
    deps.systemInfo = QStringLiteral("Linux");
    NetworkLogViewModel model(std::move(deps));
    Shown shown;
    show(f.context().dialogs(), QStringLiteral("NetworkLogPage"), &model, &shown);
    QQuickItem* scroller = f.waitFor(QStringLiteral("networkLogLogTab"));
    QQuickItem* clear = f.find(QStringLiteral("networkLogClear"));
    ASSERT_TRUE(scroller && clear);
    runLoopFor(300ms);
    // Scrolled to its end, the log's buttons stand at the window's bottom.
    const QPointF over = scroller->mapToScene(QPointF(scroller->width() / 2, scroller->height() / 2));
    for (int notch = 0; notch < 40 && !fullyShown(clear); ++notch) {
        wheelDown(f.window(), over);
        runLoopFor(30ms);
    }
    runLoopFor(400ms);
    ASSERT_TRUE(fullyShown(clear));

    f.context().toasts()->showInfoToast(QStringLiteral("Copied to clipboard"));
    QQuickItem* toast = f.waitFor(QStringLiteral("toastBackground"));
    ASSERT_TRUE(toast);
    runLoopFor(200ms);
    const QRectF toastRect = sceneRect(toast);
    // The page's own buttons: those of the page's popup item (the window's tabs lie beneath the
    // page, hidden by it).
    QQuickItem* page = clear;
    while (page->parentItem() && !page->parentItem()->inherits("QQuickOverlay")) {
        page = page->parentItem();
    }
    int buttons = 0;
    for (QQuickItem* item : f.allItems()) {
        if (!item->inherits("QQuickAbstractButton") || !item->isVisible() || !item->isEnabled() ||
            !page->isAncestorOf(item)) {
            continue;
        }
        const QRectF part = shownPart(item);
        if (part.isEmpty()) {
            continue;
        }
        ++buttons;
        EXPECT_FALSE(part.intersects(toastRect))
            << item->objectName().toStdString() << " lies under the toast at " << part.y() << "+"
            << part.height() << ", the toast at " << toastRect.y();
    }
    EXPECT_GE(buttons, 2);
    f.context().toasts()->close();
    f.context().dialogs()->dismissAll();
}
