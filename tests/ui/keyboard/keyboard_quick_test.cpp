// The keyboard in the app's window, offscreen, with real key events: Enter, Return and Space
// press the focused button, and Tab scrolls the control it reaches into view inside a frame
// whose content does not fit.
#include "async_test.h"
#include "quick_test_support.h"

#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/ui_context.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <optional>

Q_IMPORT_QML_PLUGIN(Tavrimex_UiPlugin)

using namespace tavrimex;
using namespace std::chrono_literals;

namespace {

// Callers drop the returned Task: a QCoro coroutine starts at once and runs on without it. The
// result lands in out when the awaited task ends, so out must still exist then.
template <typename T> QCoro::Task<> keep(QCoro::Task<T> task, std::optional<T>* out) {
    *out = co_await task;
}

// Unwraps the nested optional: a task that ends without an answer leaves out unset, so a wait on
// has_value() runs out, while an answer of false still counts as one.
QCoro::Task<> answeredOnly(QCoro::Task<std::optional<bool>> task, std::optional<bool>* out) {
    const std::optional<bool> got = co_await task;
    if (got) {
        *out = *got;
    }
}

QRectF sceneRect(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The whole item is inside the window and inside every clipping ancestor.
bool fullyShown(QQuickItem* item) {
    // Half a pixel off each side allows for fractional positions: a bottom edge at 500.3 counts as
    // 499.8 and still fits a window 500 high.
    const QRectF whole = sceneRect(item).adjusted(0.5, 0.5, -0.5, -0.5);
    if (!QRectF(QPointF(0, 0), item->window()->size()).contains(whole)) {
        return false;
    }
    // Being inside the window is not enough, as a scrolled frame can cut the item off; ancestors
    // that do not clip hide nothing and are passed over.
    for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
        if (up->clip() && !sceneRect(up).contains(whole)) {
            return false;
        }
    }
    return true;
}

// Tab until the item has the focus; bounded.
bool tabTo(test::QuickWindowFixture& f, QQuickItem* item) {
    // Focus is tested before each press, so an item that already has it gets no Tab. An item Tab
    // never reaches ends the loop after 20 presses, and the result is false.
    for (int tab = 0; tab < 20 && !item->hasActiveFocus(); ++tab) {
        f.key(Qt::Key_Tab);
        test::runLoopFor(20ms);
    }
    return item->hasActiveFocus();
}

} // namespace

TEST(KeyboardActivationTest, EnterReturnOrSpaceOnTheFocusedButtonPressesIt) {
    // Key_Return is the main key and Key_Enter the keypad's. Rows for both buttons show that the
    // key presses the focused one, not a default.
    const struct {
        Qt::Key key;
        const char* button;
        bool answer;
    } rows[] = {{Qt::Key_Return, "confirmDialogOk", true},
                {Qt::Key_Enter, "confirmDialogOk", true},
                {Qt::Key_Space, "confirmDialogOk", true},
                {Qt::Key_Return, "confirmDialogCancel", false},
                {Qt::Key_Space, "confirmDialogCancel", false}};
    test::QuickWindowFixture f;
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.button << " by key " << row.key);
        std::optional<bool> answer;
        answeredOnly(f.context().dialogs()->confirmDialog(QStringLiteral("Remove the device?"),
                                                          QStringLiteral("It leaves your list.")),
                     &answer);
        QQuickItem* button = f.waitFor(QString::fromLatin1(row.button));
        ASSERT_TRUE(button);
        ASSERT_TRUE(tabTo(f, button));
        // visualFocus is set only for focus that came by keyboard, which is what makes a control
        // draw its focus mark.
        EXPECT_TRUE(button->property("visualFocus").toBool());
        f.key(row.key);
        ASSERT_TRUE(test::runLoopUntil([&] { return answer.has_value(); }, 3s)) << "the key pressed nothing";
        EXPECT_EQ(answer, row.answer);
        // The rows share one window, so this dialog must be gone before the next opens, or the
        // next lookup could find the old button.
        ASSERT_TRUE(f.waitForNoRoutes());
    }
}

TEST(KeyboardRevealTest, TabScrollsTheControlItReachesIntoViewAndEnterPressesIt) {
    test::QuickWindowFixture f;
    f.window().resize(400, 500);
    test::runLoopFor(100ms);
    QString message;
    // Sixteen sentences make the sheet taller than the 400 x 500 window, so there is something to
    // scroll.
    for (int i = 0; i < 16; ++i) {
        message +=
            QStringLiteral("As soon as your pairing request is approved, you can send power commands. ");
    }
    std::optional<bool> answer;
    keep(f.context().dialogs()->confirmSheet(QStringLiteral("Restart the server?"), message,
                                             QStringLiteral("Restart Server"), false),
         &answer);
    QQuickItem* scroller = f.waitFor(QStringLiteral("sheetScroller"));
    QQuickItem* button = f.find(QStringLiteral("confirmSheetButton"));
    ASSERT_TRUE(scroller && button);
    // The button starts below the fold of the scrolling sheet.
    ASSERT_FALSE(fullyShown(button));
    ASSERT_TRUE(tabTo(f, button));
    // Leaves time for the scroll that follows the focus before the position is measured.
    test::runLoopFor(100ms);
    EXPECT_TRUE(fullyShown(button)) << "focused at " << sceneRect(button).y() << " in a window of "
                                    << f.window().height() << ", scrolled to "
                                    << scroller->property("contentY").toReal();
    f.key(Qt::Key_Return);
    ASSERT_TRUE(test::runLoopUntil([&] { return answer.has_value(); }, 3s)) << "Return pressed nothing";
    EXPECT_EQ(answer, true);
}
