#include "test_control_ui.h"

#include "frame_recorder.h"
#include "test_control_output.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QKeySequence>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <chrono>
#include <cmath>

namespace tavrimex::test_control {

namespace {

using namespace std::chrono_literals;

bool shownOnScreen(const QQuickItem* item) {
    for (const QQuickItem* i = item; i; i = i->parentItem()) {
        if (!i->isVisible() || i->opacity() <= 0.0) {
            return false;
        }
    }
    return true;
}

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

QPoint centreOf(const QQuickItem& item) {
    return item.mapToScene(QPointF(item.width() / 2, item.height() / 2)).toPoint();
}

Json point(QPoint p) {
    return Json{{"x", p.x()}, {"y", p.y()}};
}

// Waits until the item is there and visible (or gone or hidden), within `limitMs`.
QCoro::Task<bool> waitForItem(QString name, bool visible, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    while (true) {
        QQuickWindow* window = findQuickWindow();
        const bool shown = window && findItem(*window, name) != nullptr;
        if (shown == visible) {
            co_return true;
        }
        if (clock.elapsed() >= limitMs) {
            co_return false;
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(kUiWaitStepMs));
    }
}

// QTest types into widgets only; a window gets the same key events one character at a time.
void typeText(QQuickWindow& window, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(&window, char(c.unicode()));
        } else {
            QTest::sendKeyEvent(QTest::Click, &window, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

} // namespace

bool isUiCommand(const QString& command) {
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

QCoro::Task<> runUiCommand(QString command, QString argument) {
    const QString name = argument.section(QLatin1Char(' '), 0, 0);
    const QString rest = argument.section(QLatin1Char(' '), 1);
    if (command == QLatin1String("ui-wait")) {
        const QString named = rest.section(QLatin1Char(' '), 0, 0);
        const QString state = named.isEmpty() ? QStringLiteral("visible") : named;
        bool given = false;
        const int asked = rest.section(QLatin1Char(' '), 1, 1).toInt(&given);
        if (name.isEmpty() || (state != QLatin1String("visible") && state != QLatin1String("hidden"))) {
            replyError(command, QStringLiteral("usage: ui-wait <objectName> [visible|hidden [ms]]"));
            co_return;
        }
        // Bounded whatever the driver asks, so a forgotten item never hangs the control.
        const int limit = given ? std::clamp(asked, 0, kMaxUiWaitMs) : kDefaultUiWaitMs;
        QElapsedTimer clock;
        clock.start();
        if (co_await waitForItem(name, state == QLatin1String("visible"), limit)) {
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
            const FrameTimes times = recorder ? recorder->stop() : FrameTimes{};
            Json intervals = Json::array();
            for (const double ms : times.intervalsMs) {
                intervals.push_back(std::round(ms * 100.0) / 100.0);
            }
            replyOk(command, Json{{"intervalsMs", intervals}, {"renderThread", times.renderThread}});
        } else {
            replyError(command, QStringLiteral("usage: ui-frames start|stop"));
        }
        co_return;
    }
    if (command == QLatin1String("ui-shot")) {
        const QImage image = window->grabWindow();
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
    if (command == QLatin1String("ui-text")) {
        QQuickItem* item = findItem(*window, name);
        if (!item) {
            item = findItem(*window, name, false);
        }
        if (!item) {
            replyError(command, QStringLiteral("no item ") + name);
            co_return;
        }
        const QVariant text = item->property("text");
        if (!text.isValid()) {
            replyError(command, name + QStringLiteral(" has no text"));
            co_return;
        }
        replyOk(command, Json{{"text", text.toString().toStdString()}, {"visible", shownOnScreen(item)}});
        co_return;
    }

    QPointer<QQuickItem> item = findItem(*window, name);
    if (!item) {
        replyError(command, QStringLiteral("no visible item ") + name);
        co_return;
    }
    if (!item->isEnabled()) {
        replyError(command, name + QStringLiteral(" is disabled"));
        co_return;
    }
    const QPoint at = centreOf(*item);
    if (command == QLatin1String("ui-click")) {
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
        replyOk(command, point(at));
    } else if (command == QLatin1String("ui-type")) {
        // As a person would: a click into the field unless it has the focus already (a click
        // would undo a selection made by keys), then the keys.
        if (!item->hasActiveFocus()) {
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
        }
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
