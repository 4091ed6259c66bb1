// The dialog and sheet frames and the toast bar in the app's window, offscreen, with real
// pointer events: content that does not fit scrolls by the wheel and by a drag and shows its
// scroll bar beside the content, and a toast never takes a press meant for the open sheet or
// dialog or for the shell's bars.
#include "async_test.h"
#include "quick_test_support.h"

#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/route_stack.h"
#include "ui/shared/toast_presenter.h"
#include "ui/shared/ui_context.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <optional>

Q_IMPORT_QML_PLUGIN(Tavrimex_UiPlugin)

using namespace tavrimex;
using namespace std::chrono_literals;

namespace {

template <typename T> QCoro::Task<> keep(QCoro::Task<T> task, std::optional<T>* out) {
    *out = co_await task;
}

// A text long enough to need many lines in a narrow frame.
QString longText(int sentences) {
    QString text;
    for (int i = 0; i < sentences; ++i) {
        text += QStringLiteral("As soon as your pairing request is approved, you can send power commands. ");
    }
    return text;
}

QRectF sceneRect(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The part of an item that is on screen: inside the window and inside every clipping
// ancestor (a scrolling view's viewport).
QRectF shownRect(QQuickItem* item) {
    QRectF rect = sceneRect(item).intersected(QRectF(QPointF(0, 0), item->window()->size()));
    for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
        if (up->clip()) {
            rect = rect.intersected(sceneRect(up));
        }
    }
    return rect;
}

bool fullyShown(QQuickItem* item) {
    const QRectF whole = sceneRect(item);
    const QRectF shown = shownRect(item);
    return shown.width() >= whole.width() - 0.5 && shown.height() >= whole.height() - 0.5;
}

// One notch of a mouse wheel turned towards the user (the content moves up).
void wheelDown(QQuickWindow& window, QPointF at) {
    QWheelEvent event(at, window.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Flickable reads the wheel's speed from the events' times, as a real wheel sends them.
    static quint64 clock = 0;
    clock += 50;
    event.setTimestamp(clock);
    QCoreApplication::sendEvent(&window, &event);
}

// A press, a move upwards in steps and a release, as a hand drags content.
void dragUp(QQuickWindow& window, QPointF from, qreal distance) {
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, from.toPoint());
    constexpr int kSteps = 10;
    for (int i = 1; i <= kSteps; ++i) {
        QTest::mouseMove(&window, (from - QPointF(0, distance * i / kSteps)).toPoint(), 16);
    }
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, (from - QPointF(0, distance)).toPoint(), 16);
}

// The wheel turned over the scrolling view until the item is fully in view; bounded.
bool wheelUntilShown(test::QuickWindowFixture& f, QQuickItem* scroller, QQuickItem* item) {
    const QPointF over = scroller->mapToScene(QPointF(scroller->width() / 2, scroller->height() / 2));
    for (int notch = 0; notch < 60 && !fullyShown(item); ++notch) {
        wheelDown(f.window(), over);
        test::runLoopFor(30ms);
    }
    // The wheel's own animation comes to rest.
    test::runLoopFor(400ms);
    return fullyShown(item);
}

// A dialog's answer when it gave one (OK or Cancel); nothing while it is open or dismissed.
QCoro::Task<> answeredOnly(QCoro::Task<std::optional<bool>> task, std::optional<bool>* out) {
    const std::optional<bool> got = co_await task;
    if (got) {
        *out = *got;
    }
}

enum class Frame { sheet, dialog };

const char* name(Frame frame) {
    return frame == Frame::sheet ? "sheet" : "dialog";
}

// Opens a confirmation of that frame with the message; its answer lands in *answer.
void open(test::QuickWindowFixture& f, Frame frame, const QString& message, std::optional<bool>* answer) {
    if (frame == Frame::sheet) {
        keep(f.context().dialogs()->confirmSheet(QStringLiteral("Restart the server?"), message,
                                                 QStringLiteral("Restart Server"), false),
             answer);
    } else {
        answeredOnly(f.context().dialogs()->confirmDialog(QStringLiteral("Restart the server?"), message),
                     answer);
    }
}

QString buttonOf(Frame frame) {
    return frame == Frame::sheet ? QStringLiteral("confirmSheetButton") : QStringLiteral("confirmDialogOk");
}
QString scrollerOf(Frame frame) {
    return frame == Frame::sheet ? QStringLiteral("sheetScroller") : QStringLiteral("dialogScroller");
}
QString scrollBarOf(Frame frame) {
    return frame == Frame::sheet ? QStringLiteral("sheetScrollBar") : QStringLiteral("dialogScrollBar");
}
QString surfaceOf(Frame frame) {
    return frame == Frame::sheet ? QStringLiteral("sheetBody") : QStringLiteral("dialogBackground");
}
QString messageOf(Frame frame) {
    return frame == Frame::sheet ? QStringLiteral("sheetMessage") : QStringLiteral("confirmDialogMessage");
}

} // namespace

// At the app's minimum size and lower, a sheet or a dialog whose message does not fit keeps
// inside the window, scrolls by the wheel and by a drag, shows a scroll bar that covers none
// of the text, and its button can be pressed once scrolled to.
TEST(FrameScrollTest, ContentThatDoesNotFitScrollsByWheelAndDragBesideItsScrollBar) {
    const struct {
        Frame frame;
        QSize window;
    } rows[] = {{Frame::sheet, {400, 500}},
                {Frame::sheet, {820, 300}},
                {Frame::dialog, {400, 500}},
                {Frame::dialog, {820, 300}}};
    test::QuickWindowFixture f;
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message()
                     << name(row.frame) << " in " << row.window.width() << "x" << row.window.height());
        f.window().resize(row.window);
        test::runLoopFor(100ms);
        std::optional<bool> answer;
        open(f, row.frame, longText(16), &answer);
        QQuickItem* surface = f.waitFor(surfaceOf(row.frame));
        QQuickItem* scroller = f.find(scrollerOf(row.frame));
        QQuickItem* bar = f.find(scrollBarOf(row.frame));
        QQuickItem* message = f.find(messageOf(row.frame));
        QQuickItem* button = f.find(buttonOf(row.frame));
        ASSERT_TRUE(surface && scroller && message && button);
        ASSERT_TRUE(bar) << "no scroll bar shows that the content scrolls; content "
                         << scroller->property("contentHeight").toReal() << " in " << scroller->height();

        // The frame stays in the window: nothing is cut at its bottom edge.
        const QRectF frameRect = sceneRect(surface);
        EXPECT_GE(frameRect.top(), -0.5);
        EXPECT_LE(frameRect.bottom(), row.window.height() + 0.5);
        // The scroll bar sits in a lane of its own beside the text.
        EXPECT_FALSE(sceneRect(bar).intersects(sceneRect(message))) << "the scroll bar covers the content";

        // The wheel brings the button into view (the dialog's actions are always in view).
        ASSERT_TRUE(wheelUntilShown(f, scroller, button))
            << "the wheel did not bring the button into view: at " << scroller->property("contentY").toReal()
            << " of " << scroller->property("contentHeight").toReal() << ", button " << sceneRect(button).y()
            << " shown " << shownRect(button).height();
        EXPECT_FALSE(sceneRect(bar).intersects(sceneRect(button)));

        // A drag moves the content too.
        scroller->setProperty("contentY", 0);
        test::runLoopFor(100ms);
        const QPointF middle = scroller->mapToScene(QPointF(scroller->width() / 3, scroller->height() * 0.8));
        dragUp(f.window(), middle, scroller->height() / 2);
        test::runLoopFor(600ms);
        EXPECT_GT(scroller->property("contentY").toReal(), 10) << "a drag did not scroll";

        ASSERT_TRUE(wheelUntilShown(f, scroller, button));
        f.clickAt(sceneRect(button).center());
        ASSERT_TRUE(test::runLoopUntil([&] { return answer.has_value(); }, 3s)) << "the button took no press";
        EXPECT_EQ(answer, true);
        ASSERT_TRUE(f.waitForNoRoutes());
    }
}

// Pins: a dialog's title wrapped onto as many lines as it had words for.
TEST(FrameTitleTest, ADialogsTitleTakesAtMostTwoLinesAndEndsInAnEllipsis) {
    test::QuickWindowFixture f;
    f.window().resize(400, 500);
    test::runLoopFor(100ms);
    std::optional<bool> answer;
    answeredOnly(f.context().dialogs()->confirmDialog(longText(3), QStringLiteral("Sure?")), &answer);
    QQuickItem* title = f.waitFor(QStringLiteral("dialogTitle"));
    ASSERT_TRUE(title);
    test::runLoopFor(100ms);
    EXPECT_LE(title->property("lineCount").toInt(), 2);
    EXPECT_TRUE(title->property("truncated").toBool());
    f.context().dialogs()->dismissAll();
    ASSERT_TRUE(f.waitForNoRoutes());
}

// Content that fits shows no scroll bar and does not move under the wheel.
TEST(FrameScrollTest, ContentThatFitsNeitherScrollsNorShowsAScrollBar) {
    test::QuickWindowFixture f;
    for (const Frame frame : {Frame::sheet, Frame::dialog}) {
        SCOPED_TRACE(name(frame));
        std::optional<bool> answer;
        open(f, frame, QStringLiteral("Sure?"), &answer);
        QQuickItem* scroller = f.waitFor(scrollerOf(frame));
        ASSERT_TRUE(scroller);
        EXPECT_FALSE(f.find(scrollBarOf(frame)));
        wheelDown(f.window(), scroller->mapToScene(QPointF(scroller->width() / 2, scroller->height() / 2)));
        test::runLoopFor(300ms);
        EXPECT_EQ(scroller->property("contentY").toReal(), 0);
        f.context().dialogs()->dismissAll();
        ASSERT_TRUE(f.waitForNoRoutes());
    }
}

// A toast shown while a sheet or dialog is open (a failed restart under the server-failure
// sheet, a 401 under the re-pair sheet, the firewall step's answer under the network dialog)
// keeps clear of it: it is readable whole above the dim, and a press on the frame's button
// reaches the button. A toast of many lines beside a frame that fills the window makes the
// frame leave it room.
TEST(ToastPlacementTest, AToastLeavesTheOpenSheetOrDialogAndItsButtonToTheirPresses) {
    const QString firewallAnswer = QStringLiteral(
        "This system has no firewall rules to add: open TCP port 41285 and UDP ports 5000 and 5353 "
        "for Tavrimex in your firewall so that your other computers reach this one.");
    const struct {
        Frame frame;
        QSize window;
        QString message;
        QString toast;
    } rows[] = {
        {Frame::sheet,
         {800, 600},
         longText(1),
         QStringLiteral("cannot listen on port 41285: The bound address is already in use")},
        {Frame::sheet, {400, 500}, longText(1), QStringLiteral("Office PC: Pairing failed with error #401")},
        {Frame::dialog,
         {800, 600},
         longText(1),
         QStringLiteral("cannot listen on port 41285: The bound address is already in use")},
        {Frame::dialog, {400, 500}, longText(1), QStringLiteral("Office PC: Pairing failed with error #401")},
        {Frame::sheet, {400, 500}, longText(12), firewallAnswer},
        {Frame::dialog, {400, 500}, longText(12), firewallAnswer},
    };
    test::QuickWindowFixture f;
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message()
                     << name(row.frame) << " in " << row.window.width() << "x" << row.window.height()
                     << ", toast of " << row.toast.size() << " characters");
        f.window().resize(row.window);
        test::runLoopFor(100ms);
        std::optional<bool> answer;
        open(f, row.frame, row.message, &answer);
        QQuickItem* surface = f.waitFor(surfaceOf(row.frame));
        ASSERT_TRUE(surface);
        f.context().toasts()->showErrorToast(row.toast);
        QQuickItem* toast = f.waitFor(QStringLiteral("toastBackground"));
        QQuickItem* button = f.find(buttonOf(row.frame));
        ASSERT_TRUE(toast && button);

        // The frame may move to make room: the toast's place is read once both have settled.
        test::runLoopFor(100ms);
        const QRectF toastRect = sceneRect(toast);
        EXPECT_FALSE(toastRect.intersects(sceneRect(surface))) << "the toast covers the " << name(row.frame);
        EXPECT_TRUE(fullyShown(toast)) << "the toast is cut by the window";
        // Above the dim, not under it.
        EXPECT_GT(toast->parentItem()->z(), 0);

        // The frame's button is reached by scrolling, as a person would, when the frame scrolls.
        if (QQuickItem* scroller = f.find(scrollerOf(row.frame)); scroller && !fullyShown(button)) {
            ASSERT_TRUE(wheelUntilShown(f, scroller, button));
        }
        ASSERT_TRUE(fullyShown(button)) << "the frame's button is out of view";
        EXPECT_FALSE(sceneRect(button).intersects(toastRect)) << "the toast covers the frame's button";
        f.clickAt(sceneRect(button).center());
        ASSERT_TRUE(test::runLoopUntil([&] { return answer.has_value(); }, 3s))
            << "the press on the button did not reach it";
        EXPECT_EQ(answer, true);
        ASSERT_TRUE(f.waitForNoRoutes());
        f.context().toasts()->close();
    }
}

// Closing the toast over the dim closes the toast only: the sheet stays open.
TEST(ToastPlacementTest, TheToastsCloseButtonBesideASheetLeavesTheSheetOpen) {
    test::QuickWindowFixture f;
    std::optional<bool> answer;
    open(f, Frame::sheet, QStringLiteral("Sure?"), &answer);
    ASSERT_TRUE(f.waitFor(QStringLiteral("sheetBody")));
    f.context().toasts()->showInfoToast(QStringLiteral("Server restarted"));
    QQuickItem* close = f.waitFor(QStringLiteral("toastClose"));
    ASSERT_TRUE(close);
    f.clickAt(sceneRect(close).center());
    test::runLoopFor(300ms);
    EXPECT_FALSE(f.context().toasts()->isShown());
    EXPECT_EQ(f.context().navigator()->depth(), 1) << "the press on the toast dismissed the sheet";
    EXPECT_FALSE(answer.has_value());
    f.context().dialogs()->dismissAll();
    EXPECT_TRUE(f.waitForNoRoutes());
}

// On the bare window the toast sits above the shell's bottom bar (narrow) and its action
// button (wide), which stay pressable.
TEST(ToastPlacementTest, OnTheBareWindowTheToastKeepsAboveTheBarsAndTheActionButton) {
    const struct {
        QSize window;
        const char* keepClear;
    } rows[] = {{{400, 600}, "bottomTabBar"}, {{400, 600}, "actionButton"}, {{820, 680}, "actionButton"}};
    test::QuickWindowFixture f;
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message()
                     << row.keepClear << " in " << row.window.width() << "x" << row.window.height());
        f.window().resize(row.window);
        test::runLoopFor(200ms);
        QQuickItem* kept = f.find(QString::fromLatin1(row.keepClear));
        ASSERT_TRUE(kept) << "the shell shows no " << row.keepClear;
        f.context().toasts()->showErrorToast(longText(2));
        QQuickItem* toast = f.waitFor(QStringLiteral("toastBackground"));
        ASSERT_TRUE(toast);
        EXPECT_FALSE(sceneRect(toast).intersects(sceneRect(kept))) << "the toast covers " << row.keepClear;
        EXPECT_TRUE(fullyShown(toast));
        f.context().toasts()->close();
        test::runLoopFor(100ms);
    }
}
