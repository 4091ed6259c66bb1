// The window's QML views over the real services, offscreen: how each dialog and sheet closes
// and what it answers, the one Escape route, the text field's filtering, and that no text item
// that can show data renders rich text.
#include "async_test.h"
#include "quick_test_support.h"

#include "core/settings/settings_state.h"
#include "i18n/app_locale.h"
#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/quick_language_list.h"
#include "ui/shared/route_stack.h"
#include "ui/shared/theme.h"
#include "ui/shared/toast_presenter.h"
#include "ui/shared/ui_context.h"
#include "ui/shell/app_window_host.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFontInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

Q_IMPORT_QML_PLUGIN(Tavrimex_UiPlugin)

using namespace tavrimex;
using namespace std::chrono_literals;

namespace {

// A task's result once it has one; the views answer from the event loop.
template <typename T> struct Pending {
    std::optional<T> result;
    bool done() const { return result.has_value(); }
};

template <typename T> QCoro::Task<> store(QCoro::Task<T> task, Pending<T>* out) {
    out->result = co_await task;
}

// How the user leaves a view.
enum class Leave { ok, cancel, escape, pressOutside, sideStrip, sheetButton };

const char* name(Leave leave) {
    switch (leave) {
    case Leave::ok:
        return "OK";
    case Leave::cancel:
        return "Cancel";
    case Leave::escape:
        return "Escape";
    case Leave::pressOutside:
        return "press outside";
    case Leave::sideStrip:
        return "side strip";
    case Leave::sheetButton:
        return "sheet button";
    }
    return "?";
}

void leave(test::QuickWindowFixture& f, Leave how, const QString& okName, const QString& cancelName) {
    switch (how) {
    case Leave::ok:
    case Leave::sheetButton:
        f.click(f.find(okName));
        break;
    case Leave::cancel:
        f.click(f.find(cancelName));
        break;
    case Leave::escape:
        f.key(Qt::Key_Escape);
        break;
    case Leave::pressOutside:
        // Top left corner: above any sheet, beside any dialog.
        f.clickAt(QPointF(8, 8));
        break;
    case Leave::sideStrip: {
        // Beside the sheet's body, at the height of its middle.
        QQuickItem* body = f.find(QStringLiteral("sheetBody"));
        const QPointF middle = body->mapToScene(QPointF(0, body->height() / 2));
        f.clickAt(QPointF(middle.x() / 2, middle.y()));
        break;
    }
    }
}

// Pins: the theme changed in one frame, with no animation. It now fades for 200 ms from a
// picture of the window, so its first frame is the old look whole, and on every frame of the
// fade each part of the window (its background, a dialog, the dialog's filled button) is the
// same share of the way from its old colour to its new one.
TEST(ThemeFadeTest, AThemeChangeFadesEveryPartOfTheWindowTogether) {
    test::QuickWindowFixture f;
    f.context().theme()->setMode(AppThemeMode::light);
    Pending<std::optional<bool>> answer;
    store(f.context().dialogs()->confirmDialog(QStringLiteral("Remove Desk?"), QStringLiteral("Sure?")),
          &answer);
    QQuickItem* ok = f.waitFor(QStringLiteral("confirmDialogOk"));
    QQuickItem* dialog = f.find(QStringLiteral("dialogBackground"));
    ASSERT_TRUE(ok && dialog);
    test::runLoopFor(500ms);
    const qreal ratio = f.window().devicePixelRatio();
    const auto at = [ratio](QQuickItem* item, QPointF local) {
        const QPointF p = item->mapToScene(local) * ratio;
        return QPoint(int(p.x()), int(p.y()));
    };
    const std::vector<QPoint> points = {QPoint(4, 4), at(dialog, QPointF(12, dialog->height() / 2)),
                                        at(ok, QPointF(ok->width() / 2, 3))};
    const QImage before = f.window().grabWindow();

    f.context().theme()->setMode(AppThemeMode::dark);
    const QImage first = f.window().grabWindow();
    std::vector<QImage> during;
    QQuickItem* fade = nullptr;
    for (QQuickItem* item : f.allItems()) {
        if (item->objectName() == QLatin1String("themeFade")) {
            fade = item;
        }
    }
    ASSERT_TRUE(fade) << "the window has no theme fade";
    test::runLoopUntil(
        [&] {
            during.push_back(f.window().grabWindow());
            return !fade->property("running").toBool();
        },
        3s);
    test::runLoopFor(100ms);
    const QImage after = f.window().grabWindow();

    // How far a pixel has come from its old colour to its new one, on the channel that moves most.
    const auto share = [&](const QImage& image, QPoint p) {
        const QColor a = before.pixelColor(p);
        const QColor b = after.pixelColor(p);
        const QColor c = image.pixelColor(p);
        int best = 0;
        qreal result = 0;
        for (const auto& [from, to, now] :
             {std::tuple{a.red(), b.red(), c.red()}, std::tuple{a.green(), b.green(), c.green()},
              std::tuple{a.blue(), b.blue(), c.blue()}}) {
            if (std::abs(to - from) > best) {
                best = std::abs(to - from);
                result = qreal(now - from) / (to - from);
            }
        }
        return result;
    };
    for (const QPoint& p : points) {
        SCOPED_TRACE(::testing::Message() << "at " << p.x() << "," << p.y());
        ASSERT_GT(std::abs(before.pixelColor(p).lightness() - after.pixelColor(p).lightness()), 40)
            << "the point does not change with the theme";
        EXPECT_NEAR(share(first, p), 0, 0.05) << "a part showed the new theme in the change's first frame";
    }
    int between = 0;
    for (const QImage& image : during) {
        qreal low = 1;
        qreal high = 0;
        for (const QPoint& p : points) {
            low = std::min(low, share(image, p));
            high = std::max(high, share(image, p));
        }
        EXPECT_LT(high - low, 0.12) << "the parts of the window fade apart";
        between += (low > 0.1 && high < 0.9) ? 1 : 0;
    }
    EXPECT_GE(between, 1) << "no frame between the old look and the new one";
    f.context().dialogs()->dismissAll();
    f.context().theme()->setMode(AppThemeMode::light);
}

std::unique_ptr<QQuickItem> fromQml(test::QuickWindowFixture& f, const QByteArray& qml) {
    QQmlComponent component(&f.engine());
    component.setData("import QtQuick\nimport Tavrimex.Ui\n" + qml,
                      QUrl(QStringLiteral("qrc:/hover-test.qml")));
    std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem*>(component.create()));
    EXPECT_TRUE(item) << component.errorString().toStdString();
    if (item) {
        item->setParentItem(f.window().contentItem());
    }
    return item;
}

// Walks the item tree (a list's delegates are its content's items, not its QObject children).
QQuickItem* childNamed(QQuickItem* root, const QString& name) {
    for (QQuickItem* item : root->childItems()) {
        if (item->objectName() == name) {
            return item;
        }
        if (QQuickItem* found = childNamed(item, name)) {
            return found;
        }
    }
    return nullptr;
}

// Pins: a row kept its hover fill under a still pointer once a sheet had opened over it or
// its list had scrolled it away by the wheel.
TEST(HoverTest, TheHoverFillFollowsAStillPointerWhenTheScreenMovesUnderIt) {
    test::QuickWindowFixture f;
    auto list = fromQml(f, R"(
        ListView {
            width: 360; height: 300
            model: 20
            delegate: SettingsRow { objectName: "row_" + index; width: 360; title: "Row " + index }
        })");
    ASSERT_TRUE(list);
    test::runLoopFor(100ms);
    QQuickItem* first = childNamed(list.get(), QStringLiteral("row_1"));
    ASSERT_TRUE(first);
    const QPoint pointer = first->mapToScene(QPointF(first->width() / 2, first->height() / 2)).toPoint();
    QTest::mouseMove(&f.window(), pointer);
    ASSERT_TRUE(test::runLoopUntil([&] { return first->property("hovered").toBool(); }, 2s));

    QWheelEvent wheel(pointer, f.window().mapToGlobal(pointer), QPoint(), QPoint(0, -240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&f.window(), &wheel);
    ASSERT_TRUE(test::runLoopUntil([&] { return list->property("contentY").toReal() > 80; }, 2s));
    test::runLoopFor(600ms);
    EXPECT_FALSE(first->property("hovered").toBool()) << "the row scrolled away is still hovered";

    // A sheet over the rows: none of them is hovered any more.
    Pending<bool> answer;
    store(f.context().dialogs()->confirmSheet(QStringLiteral("Pair?"), std::nullopt, QStringLiteral("Pair"),
                                              false),
          &answer);
    ASSERT_TRUE(f.waitFor(QStringLiteral("confirmSheetButton")));
    test::runLoopFor(600ms);
    for (QQuickItem* row : list->property("contentItem").value<QQuickItem*>()->childItems()) {
        if (row->objectName().startsWith(QLatin1String("row_"))) {
            EXPECT_FALSE(row->property("hovered").toBool()) << row->objectName().toStdString();
        }
    }
    f.context().dialogs()->dismissAll();
    EXPECT_TRUE(f.waitForNoRoutes());
}

// Pins: the hover fill of a card's last row was square over the card's rounded lower corners.
TEST(HoverTest, TheLastRowsFillKeepsInsideTheCardsRoundedCorners) {
    test::QuickWindowFixture f;
    auto card = fromQml(f, R"(
        SettingsSectionCard {
            x: 20; y: 20; width: 320; title: "Power"
            SettingsRow { objectName: "firstRow"; title: "Confirm" }
            SettingsRow { objectName: "lastRow"; title: "Wake-on-LAN" }
        })");
    ASSERT_TRUE(card);
    test::runLoopFor(100ms);
    QQuickItem* last = childNamed(card.get(), QStringLiteral("lastRow"));
    ASSERT_TRUE(last);
    const QRectF rect = last->mapRectToScene(last->boundingRect());
    ASSERT_NEAR(rect.bottom(), card->mapRectToScene(card->boundingRect()).bottom(), 1.5)
        << "the last row does not end on the card's edge";
    const QImage before = f.window().grabWindow();
    QTest::mouseMove(&f.window(), rect.center().toPoint());
    ASSERT_TRUE(test::runLoopUntil([&] { return last->property("hovered").toBool(); }, 2s));
    test::runLoopFor(100ms);
    const QImage hovered = f.window().grabWindow();
    const qreal ratio = f.window().devicePixelRatio();
    // Just inside the card's lower left corner, outside its curve: the page shows there.
    const QPoint corner(int((rect.left() + 2) * ratio), int((rect.bottom() - 2) * ratio));
    EXPECT_EQ(hovered.pixelColor(corner), before.pixelColor(corner)) << "the fill covers the rounded corner";
    // The row's middle shows the fill.
    const QPoint middle(int(rect.center().x() * ratio), int((rect.bottom() - 4) * ratio));
    EXPECT_NE(hovered.pixelColor(middle), before.pixelColor(middle));
}

TEST(DialogViewsTest, ConfirmDialogAnswersTrueFalseOrNothing) {
    const struct {
        Leave how;
        std::optional<bool> expected;
    } rows[] = {{Leave::ok, true},
                {Leave::cancel, false},
                {Leave::escape, std::nullopt},
                {Leave::pressOutside, std::nullopt}};
    test::QuickWindowFixture f;
    for (const auto& row : rows) {
        SCOPED_TRACE(name(row.how));
        Pending<std::optional<bool>> answer;
        store(f.context().dialogs()->confirmDialog(QStringLiteral("Remove Desk?"), QStringLiteral("Sure?")),
              &answer);
        ASSERT_TRUE(f.waitFor(QStringLiteral("confirmDialogOk")));
        EXPECT_EQ(f.context().navigator()->depth(), 1);
        leave(f, row.how, QStringLiteral("confirmDialogOk"), QStringLiteral("confirmDialogCancel"));
        ASSERT_TRUE(test::runLoopUntil([&] { return answer.done(); }, 5s));
        EXPECT_EQ(*answer.result, row.expected);
        EXPECT_TRUE(f.waitForNoRoutes());
    }
}

TEST(DialogViewsTest, ConfirmSheetAnswersTrueOnlyFromItsButton) {
    const struct {
        Leave how;
        bool expected;
    } rows[] = {{Leave::sheetButton, true},
                {Leave::escape, false},
                {Leave::pressOutside, false},
                {Leave::sideStrip, false}};
    test::QuickWindowFixture f;
    for (const auto& row : rows) {
        SCOPED_TRACE(name(row.how));
        Pending<bool> answer;
        store(f.context().dialogs()->confirmSheet(QStringLiteral("Restart the server?"), std::nullopt,
                                                  QStringLiteral("Restart"), true),
              &answer);
        ASSERT_TRUE(f.waitFor(QStringLiteral("confirmSheetButton")));
        leave(f, row.how, QStringLiteral("confirmSheetButton"), {});
        ASSERT_TRUE(test::runLoopUntil([&] { return answer.done(); }, 5s));
        EXPECT_EQ(*answer.result, row.expected);
        EXPECT_TRUE(f.waitForNoRoutes());
    }
}

TEST(DialogViewsTest, APressOnTheSheetBodyKeepsItOpen) {
    test::QuickWindowFixture f;
    Pending<bool> answer;
    store(f.context().dialogs()->confirmSheet(QStringLiteral("Pair with Desk?"), QStringLiteral("hint"),
                                              QStringLiteral("Send"), false),
          &answer);
    QQuickItem* title = f.waitFor(QStringLiteral("sheetTitle"));
    ASSERT_TRUE(title);
    f.click(title);
    test::runLoopFor(300ms);
    EXPECT_FALSE(answer.done());
    EXPECT_TRUE(f.find(QStringLiteral("confirmSheetButton")));
    f.key(Qt::Key_Escape);
    ASSERT_TRUE(test::runLoopUntil([&] { return answer.done(); }, 5s));
}

TEST(DialogViewsTest, TextInputFiltersAPastedNumberAndAnswersTheTrimmedText) {
    test::QuickWindowFixture f;
    {
        Pending<std::optional<QString>> answer;
        store(f.context().dialogs()->textInput(QStringLiteral("History depth"), QString(), true), &answer);
        QQuickItem* field = f.waitFor(QStringLiteral("textInputField"));
        ASSERT_TRUE(field);
        QGuiApplication::clipboard()->setText(QStringLiteral("12a3"));
        field->forceActiveFocus();
        f.key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(field->property("text").toString(), QStringLiteral("123"));
        f.key(Qt::Key_Return);
        ASSERT_TRUE(test::runLoopUntil([&] { return answer.done(); }, 5s));
        EXPECT_EQ(*answer.result, QStringLiteral("123"));
        EXPECT_TRUE(f.waitForNoRoutes());
    }
    const struct {
        QString typed;
        Leave how;
        std::optional<QString> expected;
    } rows[] = {{QStringLiteral("  Desk PC  "), Leave::ok, QStringLiteral("Desk PC")},
                {QStringLiteral("   "), Leave::ok, QString()},
                {QStringLiteral("Desk"), Leave::cancel, std::nullopt},
                {QStringLiteral("Desk"), Leave::escape, std::nullopt}};
    for (const auto& row : rows) {
        SCOPED_TRACE(name(row.how));
        Pending<std::optional<QString>> answer;
        store(f.context().dialogs()->textInput(QStringLiteral("Rename"), QStringLiteral("old"), false),
              &answer);
        QQuickItem* field = f.waitFor(QStringLiteral("textInputField"));
        ASSERT_TRUE(field);
        EXPECT_EQ(field->property("text").toString(), QStringLiteral("old"));
        field->forceActiveFocus();
        f.key(Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : row.typed) {
            QTest::keyClick(&f.window(), c.toLatin1());
        }
        leave(f, row.how, QStringLiteral("textInputOk"), QStringLiteral("textInputCancel"));
        ASSERT_TRUE(test::runLoopUntil([&] { return answer.done(); }, 5s));
        EXPECT_EQ(*answer.result, row.expected);
        EXPECT_TRUE(f.waitForNoRoutes());
    }
}

TEST(EscapeTest, EscapeClosesTheTopRouteOnlyAndNothingOnTheBareWindow) {
    test::QuickWindowFixture f;
    f.context().toasts()->showInfoToast(QStringLiteral("still here"));
    f.key(Qt::Key_Escape);
    test::runLoopFor(100ms);
    EXPECT_EQ(f.context().navigator()->depth(), 0);
    EXPECT_TRUE(f.context().toasts()->isShown()) << "a toast is not a route";
    EXPECT_TRUE(f.window().isVisible());

    Pending<std::optional<QString>> below;
    Pending<std::optional<bool>> top;
    store(f.context().dialogs()->textInput(QStringLiteral("Rename"), QStringLiteral("x"), false), &below);
    ASSERT_TRUE(f.waitFor(QStringLiteral("textInputField")));
    store(f.context().dialogs()->confirmDialog(QStringLiteral("Sure?"), QStringLiteral("m")), &top);
    ASSERT_TRUE(f.waitFor(QStringLiteral("confirmDialogOk")));
    EXPECT_EQ(f.context().navigator()->depth(), 2);

    f.key(Qt::Key_Escape);
    ASSERT_TRUE(test::runLoopUntil([&] { return top.done(); }, 5s));
    test::runLoopFor(300ms);
    EXPECT_EQ(*top.result, std::nullopt);
    EXPECT_FALSE(below.done());
    EXPECT_EQ(f.context().navigator()->depth(), 1);
    EXPECT_TRUE(f.find(QStringLiteral("textInputField")));

    f.key(Qt::Key_Escape);
    ASSERT_TRUE(test::runLoopUntil([&] { return below.done(); }, 5s));
    EXPECT_EQ(*below.result, std::nullopt);
}

TEST(ToastViewTest, TheBarShowsTheNewestToastAndItsCloseButtonEndsIt) {
    test::QuickWindowFixture f;
    f.context().toasts()->showInfoToast(QStringLiteral("first"));
    QQuickItem* text = f.waitFor(QStringLiteral("toastText"));
    ASSERT_TRUE(text);
    f.context().toasts()->showErrorToast(QStringLiteral("second"));
    test::runLoopFor(50ms);
    EXPECT_EQ(text->property("text").toString(), QStringLiteral("second"));
    f.click(f.find(QStringLiteral("toastClose")));
    EXPECT_TRUE(test::runLoopUntil([&] { return !f.find(QStringLiteral("toastText")); }, 2s));
    EXPECT_FALSE(f.context().toasts()->isShown());
}

TEST(AppWindowHostTest, TheWindowIsAChildOfTheViewKeepsItsSizeAndReportsItsFirstFrame) {
    UiContext context{UiContext::Deps{}};
    QWindow topLevel;
    topLevel.resize(640, 480);
    QWindow* view = new QWindow(&topLevel);
    view->resize(640, 480);
    AppWindowHost host(context);
    host.create(view);
    QQuickWindow* window = host.window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->parent(), view);
    EXPECT_EQ(window->size(), QSize(640, 480));
    EXPECT_TRUE(context.navigator()->isMounted()) << "the navigator exists once the window is up";

    // Not on screen yet: the window waits to be shown until the view is, over its backdrop.
    EXPECT_FALSE(window->isVisible());

    // A hidden top-level (a start in the tray) draws nothing: the start-up does not wait.
    bool waited = false;
    [](AppWindowHost& h, bool& done) -> QCoro::Task<> {
        co_await h.firstFrame();
        done = true;
    }(host, waited);
    EXPECT_TRUE(waited);

    topLevel.show();
    view->show();
    bool framed = false;
    [](AppWindowHost& h, bool& done) -> QCoro::Task<> {
        co_await h.firstFrame();
        done = true;
    }(host, framed);
    EXPECT_TRUE(test::runLoopUntil([&] { return framed; }, 5s));
    EXPECT_TRUE(host.hasShownFrame());
    EXPECT_TRUE(window->isVisible());

    view->resize(900, 700);
    // The platform confirms the view's new geometry from its event queue.
    EXPECT_TRUE(test::runLoopUntil([&] { return window->size() == QSize(900, 700); }, 5s))
        << "the window follows the view; it is " << window->width() << "x" << window->height();
}

// The wait for the first frame against the two ways it could end besides a frame. The window is
// a child of a view that stays hidden: the top level is shown, so the wait starts, but the
// renderer never draws, so only what the test does ends it.
class FirstFrameWaitTest : public ::testing::Test {
protected:
    void SetUp() override {
        topLevel.resize(320, 240);
        view = new QWindow(&topLevel);
        host = std::make_unique<AppWindowHost>(context);
        host->setFirstFrameTimeout(300ms);
        host->create(view);
        topLevel.show();
    }

    // Starts a wait that counts how often it ended.
    void startWaiting() {
        [](AppWindowHost& h, std::shared_ptr<int> ended) -> QCoro::Task<> {
            co_await h.firstFrame();
            ++*ended;
        }(*host, ended);
        ASSERT_EQ(*ended, 0) << "the renderer drew nothing, so the wait must not have ended yet";
    }

    UiContext context{UiContext::Deps{}};
    QWindow topLevel;
    QWindow* view = nullptr;
    std::unique_ptr<AppWindowHost> host;
    std::shared_ptr<int> ended = std::make_shared<int>(0);
};

// Fault: the frame's notice was still queued when the time-out ended the wait; delivered
// afterwards, it resumed the waiter's freed frame a second time (the invalid reads valgrind
// showed under the start-up, and heap corruption later on).
TEST_F(FirstFrameWaitTest, AFrameJustBeforeTheTimeOutEndsTheWaitOnce) {
    startWaiting();
    // The frame's timer falls due just before the time-out's, and the loop is busy past both,
    // so they run in one pass: the frame first, the time-out right after it.
    QTimer::singleShot(250ms, host->window(), [window = host->window()] { emit window->frameSwapped(); });
    std::this_thread::sleep_for(400ms);
    test::runLoopFor(200ms);
    EXPECT_EQ(*ended, 1);
    EXPECT_TRUE(host->hasShownFrame());
}

// Fault: a wait whose host went never ended, and the start-up behind it stayed suspended.
TEST_F(FirstFrameWaitTest, AWaitWhoseHostGoesEndsWithIt) {
    startWaiting();
    host.reset();
    EXPECT_EQ(*ended, 1);
    test::runLoopFor(400ms);
    EXPECT_EQ(*ended, 1) << "nothing ends it again when the time-out would have passed";
}

// Every text item showing data must be plain text: rich text renders markup and fetches the
// images it names. Only texts written into the screens themselves may be rich; they are listed
// here by objectName.
const std::set<QString> kStaticRichTexts = {};

const QString kHostile = QStringLiteral("<b>x</b> <img src=\"http://127.0.0.1:9/i.png\">");

TEST(PlainTextWalkerTest, NoTextItemOfTheWindowRendersHostileDataAsRichText) {
    test::QuickWindowFixture f;
    // Every view of this window at once, each with the hostile fixture wherever data goes.
    f.context().toasts()->showErrorToast(kHostile);
    f.context().dialogs()->textInput(kHostile, kHostile, false);
    f.context().dialogs()->confirmSheet(kHostile, kHostile, kHostile, true);
    f.context().dialogs()->confirmDialog(kHostile, kHostile);
    ASSERT_TRUE(f.waitFor(QStringLiteral("confirmDialogMessage")));
    ASSERT_TRUE(f.find(QStringLiteral("sheetMessage")));
    ASSERT_TRUE(f.find(QStringLiteral("textInputField")));
    ASSERT_TRUE(f.find(QStringLiteral("toastText")));
    // The shared elements that later screens fill with data.
    QQmlComponent cardComponent(&f.engine(), QUrl(QStringLiteral("qrc:/Tavrimex/Ui/FeatureCard.qml")));
    std::unique_ptr<QObject> card(cardComponent.createWithInitialProperties(
        {{QStringLiteral("title"), kHostile}, {QStringLiteral("description"), kHostile}}));
    ASSERT_TRUE(card) << cardComponent.errorString().toStdString();
    qobject_cast<QQuickItem*>(card.get())->setParentItem(f.window().contentItem());
    ASSERT_TRUE(f.find(QStringLiteral("featureCardTitle")));

    int texts = 0;
    int showingFixture = 0;
    for (QQuickItem* item : f.allItems()) {
        if (!item->inherits("QQuickText")) {
            continue;
        }
        ++texts;
        const int format = item->property("textFormat").toInt();
        if (item->property("text").toString().contains(QStringLiteral("<b>"))) {
            ++showingFixture;
        }
        // Empty text renders nothing (the field's unused placeholder); every view here shows
        // the fixture wherever it shows data, so an item that shows data is not empty.
        if (kStaticRichTexts.count(item->objectName()) || item->property("text").toString().isEmpty()) {
            continue;
        }
        EXPECT_EQ(format, 0 /* Text.PlainText */)
            << "rich text allowed in " << item->metaObject()->className() << " \""
            << item->objectName().toStdString() << "\": " << item->property("text").toString().toStdString();
    }
    EXPECT_GT(texts, 6);
    // Titles, messages, the sheet's button and the toast all carry the fixture.
    EXPECT_GE(showingFixture, 6);
    // Dismissed by the service (as when the window goes), every view closes as well.
    f.context().dialogs()->dismissAll();
    EXPECT_TRUE(f.waitForNoRoutes());
}

// What the texts of a screen draw with: the family of the language, resolved to an installed
// face, and the next one after a live switch. AppText binds the theme's type scale, a control
// takes the window's font, and a plain Text built later takes the application font.
TEST(FontFollowsLanguageTest, TextsTakeTheLanguagesFamilyAndFollowALiveSwitch) {
    test::QuickWindowFixture f;
    QQmlComponent component(&f.engine());
    component.setData("import QtQuick\nimport QtQuick.Controls\nimport Tavrimex.Ui\n"
                      "Item { property Item styled: styled; property Item control: control\n"
                      "  AppText { id: styled; text: \"直 Tavrimex\" }\n"
                      "  Label { id: control; text: \"直 Tavrimex\" } }",
                      QUrl(QStringLiteral("qrc:/fontProbe.qml")));
    QQmlComponent plain(&f.engine());
    plain.setData("import QtQuick\nText { text: \"直 Tavrimex\" }",
                  QUrl(QStringLiteral("qrc:/plainProbe.qml")));
    std::unique_ptr<QObject> probe(component.create());
    ASSERT_TRUE(probe) << component.errorString().toStdString();
    auto* root = qobject_cast<QQuickItem*>(probe.get());
    root->setParentItem(f.window().contentItem());
    const auto resolved = [](QObject* item) {
        return QFontInfo(item->property("font").value<QFont>()).family();
    };
    const struct {
        AppLocale locale;
        const char* family;
    } steps[] = {
        {AppLocale::zhHans, "Noto Sans CJK SC"}, {AppLocale::zhHant, "Noto Sans CJK TC"},
        {AppLocale::ja, "Noto Sans CJK JP"},     {AppLocale::ko, "Noto Sans CJK KR"},
        {AppLocale::en, "DejaVu Sans"},          {AppLocale::zhHans, "Noto Sans CJK SC"},
    };
    for (const auto& step : steps) {
        f.context().theme()->setLocale(step.locale);
        test::runLoopFor(20ms);
        const QString family = QString::fromLatin1(step.family);
        const std::string name = appLocaleName(step.locale).toStdString();
        EXPECT_EQ(resolved(root->property("styled").value<QObject*>()), family) << name;
        EXPECT_EQ(resolved(root->property("control").value<QObject*>()), family) << name;
        std::unique_ptr<QObject> later(plain.create());
        ASSERT_TRUE(later) << plain.errorString().toStdString();
        EXPECT_EQ(resolved(later.get()), family) << name;
    }
}

// The language list names every language in its own script, each in its own family: the
// Chinese names take Chinese shapes in an English window too.
TEST(FontFollowsLanguageTest, TheLanguageListDrawsEachNameInItsOwnFamily) {
    test::QuickWindowFixture f;
    f.context().theme()->setLocale(AppLocale::en);
    LanguageListModel languages(nullptr, themeFontFamilies());
    QQmlComponent component(&f.engine(), QUrl(QStringLiteral("qrc:/Tavrimex/Ui/LanguageSelector.qml")));
    std::unique_ptr<QObject> selector(component.createWithInitialProperties(
        {{QStringLiteral("languages"), QVariant::fromValue(static_cast<QObject*>(&languages))}}));
    ASSERT_TRUE(selector) << component.errorString().toStdString();
    auto* item = qobject_cast<QQuickItem*>(selector.get());
    item->setParentItem(f.window().contentItem());
    item->setWidth(400);
    QObject* popup = item->property("popup").value<QObject*>();
    ASSERT_TRUE(popup && QMetaObject::invokeMethod(popup, "open"));
    const struct {
        const char* tag;
        const char* family;
    } rows[] = {{"zh-Hans", "Noto Sans CJK SC"},
                {"zh-Hant", "Noto Sans CJK TC"},
                {"ja", "Noto Sans CJK JP"},
                {"ar", "Noto Sans Arabic UI"},
                {"el", "DejaVu Sans"}};
    for (const auto& row : rows) {
        const QString name = QStringLiteral("languageItem_") + QString::fromLatin1(row.tag);
        QQuickItem* entry = nullptr;
        // The list builds its rows as it scrolls: bring each into view first.
        for (int tries = 0; !entry && tries < 50; ++tries) {
            if (QObject* list = popup->property("contentItem").value<QObject*>()) {
                QMetaObject::invokeMethod(list, "positionViewAtIndex",
                                          Q_ARG(int, languages.indexOfTag(QString::fromLatin1(row.tag))),
                                          Q_ARG(int, 1 /* ListView.Center */));
            }
            test::runLoopFor(20ms);
            entry = f.find(name);
        }
        ASSERT_TRUE(entry) << row.tag;
        QString family;
        for (QQuickItem* child : entry->findChildren<QQuickItem*>()) {
            // Without catalogues the entry shows its tag in place of its name.
            if (child->inherits("QQuickText") &&
                child->property("text").toString() == QString::fromLatin1(row.tag)) {
                family = QFontInfo(child->property("font").value<QFont>()).family();
            }
        }
        EXPECT_EQ(family, QString::fromLatin1(row.family)) << row.tag;
    }
}

} // namespace
