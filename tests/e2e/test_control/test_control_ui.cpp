/*
 * Turns a command and its argument string into input on the app's Quick window, or into a reading
 * of its state, and answers with a reply. runUiCommand takes ui-wait first, before it looks for a
 * window, then the commands on the whole window, and then those that need an objectName. ui-click
 * and ui-type share the last stretch: gather the visible items of the name, take the first for
 * which clickTarget finds a free point, and send the events there. The frame recorder and the
 * event census are looked up among the window's direct children, since nothing here is kept from
 * one command to the next.
 */
#include "test_control_ui.h"

#include "event_census.h"
#include "frame_recorder.h"
#include "test_control_output.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QKeySequence>
#include <QLineF>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tavrimex::test_control {

namespace {

using namespace std::chrono_literals;

// The whole parent chain is checked because opacity is not passed down in the property: a child of
// a parent at opacity 0 still reads 1. Position plays no part, so an item scrolled out of its view
// still counts as shown.
bool shownOnScreen(const QQuickItem* item) {
    for (const QQuickItem* i = item; i; i = i->parentItem()) {
        if (!i->isVisible() || i->opacity() <= 0.0) {
            return false;
        }
    }
    return true;
}

// Appends matches parent before child, in childItems order, and goes on below a match. That order
// decides which of several items sharing a name is tried first.
void findAllIn(QQuickItem* item, const QString& objectName, QList<QQuickItem*>& found) {
    if (item->objectName() == objectName && shownOnScreen(item)) {
        found.push_back(item);
    }
    for (QQuickItem* child : item->childItems()) {
        findAllIn(child, objectName, found);
    }
}

// Depth first, ending at the first match. With `visibleOnly`, a hidden match does not end the
// search, so a shown item of the same name further on is still found.
QQuickItem* findIn(QQuickItem* item, const QString& objectName, bool visibleOnly) {
    if (item->objectName() == objectName && (!visibleOnly || shownOnScreen(item))) {
        return item;
    }
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findIn(child, objectName, visibleOnly)) {
            return found;
        }
    }
    return nullptr;
}

// The rectangle of the item that is on the window: clipped by every ancestor that clips (a
// list's or a flickable's view) and by the window itself.
QRectF reachableRect(const QQuickWindow& window, const QQuickItem& item) {
    QRectF r = item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
    for (const QQuickItem* i = item.parentItem(); i; i = i->parentItem()) {
        if (i->clip()) {
            r &= i->mapRectToScene(QRectF(0, 0, i->width(), i->height()));
        }
    }
    return r & QRectF(QPointF(0, 0), QSizeF(window.size()));
}

// A run under a slow checker (valgrind) gives its waits this many times longer.
int slowdown() {
    bool ok = false;
    const int factor = qEnvironmentVariableIntValue("TAVRIMEX_E2E_SLOWDOWN", &ok);
    // Unset, not a number, zero, negative or 1 all give 1, so the variable can lengthen the waits
    // but never shorten them.
    return ok && factor > 1 ? factor : 1;
}

bool isPopupItem(const QQuickItem* item) {
    // Matched by class name because the type is private to Qt Quick Controls and has no public
    // header to cast with.
    return QLatin1String(item->metaObject()->className()).startsWith(QLatin1String("QQuickPopupItem"));
}

// Children in the order they are drawn (and take input, the last on top): by z, then by order.
QList<QQuickItem*> inStackingOrder(const QQuickItem& parent) {
    QList<QQuickItem*> children = parent.childItems();
    // The sort must be stable: siblings with equal z keep their childItems order, which is the
    // order they are drawn in.
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
    return children;
}

// What lies over the item: the popups (a toast, a menu, a dialog's panel) shown above the
// layer it is in. The popups of a window are all children of its overlay.
QList<QRectF> coveringRects(const QQuickWindow& window, const QQuickItem& item) {
    const QQuickItem* content = window.contentItem();
    const QQuickItem* overlay = nullptr;
    for (const QQuickItem* child : content->childItems()) {
        if (QLatin1String(child->metaObject()->className()) == QLatin1String("QQuickOverlay")) {
            overlay = child;
        }
    }
    if (!overlay) {
        return {};
    }
    // The overlay's child the item belongs to; none for an item of the window's own content.
    const QQuickItem* layer = &item;
    // Ends at the overlay's direct child that holds the item, or at null once the chain runs out
    // above the window's content.
    while (layer && layer->parentItem() != overlay) {
        layer = layer->parentItem();
    }
    QList<QRectF> covers;
    // An item of the window's own content lies under every popup, so all of them count from the
    // start. For an item in a popup, counting begins after its own layer: with layers A, B, C and
    // the item in B, only C can cover it.
    bool above = layer == nullptr;
    for (const QQuickItem* child : inStackingOrder(*overlay)) {
        if (child == layer) {
            above = true;
            continue;
        }
        if (above && isPopupItem(child) && shownOnScreen(child)) {
            covers.push_back(child->mapRectToScene(QRectF(0, 0, child->width(), child->height())));
        }
    }
    return covers;
}

Json point(QPoint p) {
    return Json{{"x", p.x()}, {"y", p.y()}};
}

// Waits until the item is there and visible (or gone or hidden), within `limitMs`.
QCoro::Task<bool> waitForItem(QString name, bool visible, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    while (true) {
        // Looked up afresh in each round, because the window may come or go during the sleep. No
        // window counts as not shown, so waiting for "hidden" succeeds without one.
        QQuickWindow* window = findQuickWindow();
        const bool shown = window && findItem(*window, name) != nullptr;
        if (shown == visible) {
            co_return true;
        }
        // Tested after the look, so a limit of 0 still checks once. The last sleep may carry the
        // wait a step past the limit.
        if (clock.elapsed() >= limitMs) {
            co_return false;
        }
        // Suspends the coroutine rather than blocking the thread; the event loop must keep running
        // or the awaited change could not happen.
        co_await QCoro::sleepFor(std::chrono::milliseconds(kUiWaitStepMs));
    }
}

// QTest types into widgets only; a window gets the same key events one character at a time.
void typeText(QQuickWindow& window, const QString& text) {
    for (const QChar c : text) {
        // The char overload of keyClick maps ASCII characters to key codes. Others have no such
        // mapping and travel as the event's text with an unknown key.
        if (c.unicode() < 128) {
            QTest::keyClick(&window, char(c.unicode()));
        } else {
            QTest::sendKeyEvent(QTest::Click, &window, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

} // namespace

bool isUiCommand(const QString& command) {
    // Only the prefix is tested; a wrong name after it is left to runUiCommand to refuse.
    return command.startsWith(QLatin1String("ui-"));
}

QQuickWindow* findQuickWindow() {
    for (QWindow* window : QGuiApplication::allWindows()) {
        if (auto* quick = qobject_cast<QQuickWindow*>(window)) {
            return quick;
        }
    }
    return nullptr;
}

QQuickItem* findItem(QQuickWindow& window, const QString& objectName, bool visibleOnly) {
    return window.contentItem() ? findIn(window.contentItem(), objectName, visibleOnly) : nullptr;
}

std::optional<QPoint> clickTarget(const QQuickWindow& window, const QQuickItem& item, QString* why) {
    const QRectF reachable = reachableRect(window, item);
    // Less than a pixel in either direction leaves nothing to click. An empty intersection has
    // size 0 and ends here too.
    if (reachable.width() < 1 || reachable.height() < 1) {
        if (why) {
            *why = QStringLiteral("is outside the window or its view");
        }
        return std::nullopt;
    }
    const QList<QRectF> covers = coveringRects(window, item);
    // Rounding to whole pixels can carry a point over a fractional edge, so the rounded point is
    // tested against the reachable part again as well as against the covers.
    const auto free = [&](QPoint p) {
        return reachable.contains(p) &&
               std::none_of(covers.begin(), covers.end(), [&](const QRectF& c) { return c.contains(p); });
    };
    const QPointF centre = reachable.center();
    if (free(centre.toPoint())) {
        return centre.toPoint();
    }
    // The free point nearest the middle, on a grid over the part that is on the window.
    constexpr int kSteps = 12;
    // Samples the middles of 12 by 12 cells. For a button at y 150 to 300 with a popup from y 200
    // down, the middle at 225 is covered; the rows are 12.5 apart, and the lowest free one is 150
    // + 150 * 3.5 / 12 = 193.75, clicked at 194.
    std::optional<QPoint> best;
    double bestDistance = 0;
    for (int i = 0; i < kSteps; ++i) {
        for (int j = 0; j < kSteps; ++j) {
            const QPointF at(reachable.left() + reachable.width() * (i + 0.5) / kSteps,
                             reachable.top() + reachable.height() * (j + 0.5) / kSteps);
            const QPoint p = at.toPoint();
            const double distance = QLineF(at, centre).length();
            if (free(p) && (!best || distance < bestDistance)) {
                best = p;
                bestDistance = distance;
            }
        }
    }
    if (!best && why) {
        *why = QStringLiteral("is covered by a popup");
    }
    return best;
}

void scrollIntoView(QQuickItem& item) {
    for (QQuickItem* view = item.parentItem(); view; view = view->parentItem()) {
        if (!view->inherits("QQuickFlickable")) {
            continue;
        }
        // Flickable children are parented to this item, so positions in it are in the same
        // coordinates as contentX and contentY.
        auto* content = view->property("contentItem").value<QQuickItem*>();
        if (!content) {
            continue;
        }
        // Mapped anew for each view, because scrolling an inner view has already moved the item
        // within the outer ones.
        const QRectF r = item.mapRectToItem(content, QRectF(0, 0, item.width(), item.height()));
        const auto axis = [&](const char* position, const char* origin, const char* extent, double start,
                              double length, double viewLength) {
            const double at = view->property(position).toDouble();
            // The content need not begin at 0: a list view may shift its origin as it estimates
            // the sizes of rows it has not created.
            const double first = view->property(origin).toDouble();
            // Never less than `first`, even when the content is shorter than the view; std::clamp
            // needs its bounds in order.
            const double last = std::max(first, first + view->property(extent).toDouble() - viewLength);
            // Not wholly in view: its middle to the view's, clear of a toast along an edge.
            if (start < at || start + length > at + viewLength) {
                // A row at 200, 40 high, in a view of 100 gives 200 + (40 - 100) / 2 = 170,
                // leaving 30 above and below it. Near either end of the content the clamp wins and
                // the row sits off the middle.
                view->setProperty(position, std::clamp(start + (length - viewLength) / 2, first, last));
            }
        };
        axis("contentY", "originY", "contentHeight", r.y(), r.height(), view->height());
        axis("contentX", "originX", "contentWidth", r.x(), r.width(), view->width());
    }
}

// The strings are taken by value because the coroutine can outlive the caller's arguments while
// ui-wait is suspended.
QCoro::Task<> runUiCommand(QString command, QString argument) {
    const QString name = argument.section(QLatin1Char(' '), 0, 0);
    // Everything after the first space, further spaces included, so ui-type keeps the spaces
    // inside its text.
    const QString rest = argument.section(QLatin1Char(' '), 1);
    if (command == QLatin1String("ui-wait")) {
        const QString named = rest.section(QLatin1Char(' '), 0, 0);
        const QString state = named.isEmpty() ? QStringLiteral("visible") : named;
        bool given = false;
        // A missing or unreadable number leaves `given` false and selects the default limit. A
        // negative one is clamped to 0, which means a single look.
        const int asked = rest.section(QLatin1Char(' '), 1, 1).toInt(&given);
        if (name.isEmpty() || (state != QLatin1String("visible") && state != QLatin1String("hidden"))) {
            replyError(command, QStringLiteral("usage: ui-wait <objectName> [visible|hidden [ms]]"));
            co_return;
        }
        // Bounded whatever the driver asks, so a forgotten item never hangs the control.
        const int limit =
            given ? std::clamp(asked, 0, kMaxUiWaitMs * slowdown()) : kDefaultUiWaitMs * slowdown();
        QElapsedTimer clock;
        clock.start();
        const bool reached = co_await waitForItem(name, state == QLatin1String("visible"), limit);
        if (reached) {
            replyOk(command, Json{{"name", name.toStdString()}, {"waitedMs", clock.elapsed()}});
        } else {
            replyError(command, QStringLiteral("%1 not %2 within %3 ms").arg(name, state).arg(limit));
        }
        co_return;
    }

    QQuickWindow* window = findQuickWindow();
    if (!window) {
        replyError(command, QStringLiteral("the window is not up"));
        co_return;
    }
    if (command == QLatin1String("ui-key")) {
        const QKeySequence sequence = QKeySequence::fromString(argument.trimmed());
        // Only the first key press of a sequence is sent; any that follow after a comma are
        // ignored.
        if (sequence.isEmpty() || sequence[0].key() == Qt::Key_unknown) {
            replyError(command, QStringLiteral("no key ") + argument);
            co_return;
        }
        QTest::keyClick(window, sequence[0].key(), sequence[0].keyboardModifiers());
        replyOk(command);
        co_return;
    }
    if (command == QLatin1String("ui-frames")) {
        auto* recorder = window->findChild<FrameRecorder*>(QString(), Qt::FindDirectChildrenOnly);
        if (argument == QLatin1String("start")) {
            if (!recorder) {
                recorder = new FrameRecorder(*window);
            }
            recorder->start();
            replyOk(command);
        } else if (argument == QLatin1String("stop")) {
            // A stop without a recorder answers with default values instead of an error.
            const FrameTimes times = recorder ? recorder->stop() : FrameTimes{};
            Json intervals = Json::array();
            for (const double ms : times.intervalsMs) {
                // Rounds to two decimals: 16.6667 becomes 1667 / 100 = 16.67.
                intervals.push_back(std::round(ms * 100.0) / 100.0);
            }
            replyOk(command, Json{{"intervalsMs", intervals}, {"renderThread", times.renderThread}});
        } else {
            replyError(command, QStringLiteral("usage: ui-frames start|stop"));
        }
        co_return;
    }
    if (command == QLatin1String("ui-events")) {
        auto* census = window->findChild<EventCensus*>(QString(), Qt::FindDirectChildrenOnly);
        if (argument == QLatin1String("start")) {
            if (!census) {
                census = new EventCensus(window);
            }
            census->start();
            replyOk(command);
        } else if (argument == QLatin1String("stop")) {
            // Stays an empty object when no census was started, so the reply has the same shape
            // either way.
            Json counts = Json::object();
            if (census) {
                for (const auto& [what, count] : census->stop()) {
                    counts[what] = count;
                }
            }
            replyOk(command, Json{{"events", counts}});
        } else {
            replyError(command, QStringLiteral("usage: ui-events start|stop"));
        }
        co_return;
    }
    if (command == QLatin1String("ui-shot")) {
        const QImage image = window->grabWindow();
        // The whole argument is the path, so it may contain spaces. The format is PNG whatever the
        // file's suffix.
        if (argument.isEmpty() || image.isNull() || !image.save(argument, "PNG")) {
            replyError(command, QStringLiteral("the picture could not be written to ") + argument);
            co_return;
        }
        replyOk(command, Json{{"width", image.width()}, {"height", image.height()}});
        co_return;
    }

    if (name.isEmpty()) {
        replyError(command, QStringLiteral("no objectName given"));
        co_return;
    }
    if (command == QLatin1String("ui-geometry")) {
        // Hidden items are measured too; the reply's `visible` tells them apart.
        QQuickItem* item = findItem(*window, name, false);
        if (!item) {
            replyError(command, QStringLiteral("no item ") + name);
            co_return;
        }
        // In the window and on the screen (where real input from outside must aim).
        const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const QPointF onScreen = item->mapToGlobal(QPointF(0, 0));
        replyOk(command, Json{{"x", r.x()},
                              {"y", r.y()},
                              {"width", r.width()},
                              {"height", r.height()},
                              {"screenX", onScreen.x()},
                              {"screenY", onScreen.y()},
                              {"visible", shownOnScreen(item)}});
        co_return;
    }
    if (command == QLatin1String("ui-scroll")) {
        QQuickItem* item = findItem(*window, name);
        if (!item) {
            replyError(command, QStringLiteral("no visible item ") + name);
            co_return;
        }
        scrollIntoView(*item);
        // `inView` is the click test, not the scroll position: an item scrolled to the middle
        // still answers false if a popup covers it whole.
        replyOk(command, Json{{"inView", clickTarget(*window, *item).has_value()}});
        co_return;
    }
    if (command == QLatin1String("ui-text")) {
        QQuickItem* item = findItem(*window, name);
        // A shown item is preferred, so a hidden one of the same name earlier in the tree does not
        // answer for it.
        if (!item) {
            item = findItem(*window, name, false);
        }
        if (!item) {
            replyError(command, QStringLiteral("no item ") + name);
            co_return;
        }
        const QVariant text = item->property("text");
        // An invalid variant means the item has no such property; an empty text is valid and is
        // answered as such.
        if (!text.isValid()) {
            replyError(command, name + QStringLiteral(" has no text"));
            co_return;
        }
        replyOk(command, Json{{"text", text.toString().toStdString()}, {"visible", shownOnScreen(item)}});
        co_return;
    }

    // Of the items of that name (a list's rows share theirs), the first a person can reach:
    // inside the window and its view, on a part that no toast or other popup above covers.
    QList<QQuickItem*> named;
    if (window->contentItem()) {
        findAllIn(window->contentItem(), name, named);
    }
    if (named.isEmpty()) {
        replyError(command, QStringLiteral("no visible item ") + name);
        co_return;
    }
    // Guarded because the click below runs the app's handlers, which may delete the item.
    QPointer<QQuickItem> item;
    std::optional<QPoint> target;
    QString why;
    for (QQuickItem* candidate : named) {
        QString reason;
        target = clickTarget(*window, *candidate, &reason);
        if (target) {
            item = candidate;
            break;
        }
        // When no candidate can be reached, the reply gives the first one's reason.
        if (why.isEmpty()) {
            why = reason;
        }
    }
    if (!item) {
        replyError(command, name + QLatin1Char(' ') + why);
        co_return;
    }
    // The first reachable candidate decides: if it is disabled the command fails, without trying
    // later ones. Quick delivers no mouse input to a disabled item, so a click would pass to
    // whatever lies beneath.
    if (!item->isEnabled()) {
        replyError(command, name + QStringLiteral(" is disabled"));
        co_return;
    }
    const QPoint at = *target;
    if (command == QLatin1String("ui-click")) {
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
        replyOk(command, point(at));
    } else if (command == QLatin1String("ui-type")) {
        // As a person would: a click into the field unless it has the focus already (a click
        // would undo a selection made by keys), then the keys.
        if (!item->hasActiveFocus()) {
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
        }
        // The click may have destroyed the item or left it without focus, as when it does not take
        // focus on a click. The keys go to the window, which hands them to the focused item, so
        // focus must be settled first.
        if (item && !item->hasActiveFocus()) {
            item->forceActiveFocus(Qt::MouseFocusReason);
        }
        typeText(*window, rest);
        replyOk(command, point(at));
    } else {
        replyError(command, QStringLiteral("unknown command"));
    }
}

} // namespace tavrimex::test_control
