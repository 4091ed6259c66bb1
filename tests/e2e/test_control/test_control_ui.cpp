#include "test_control_ui.h"

#include "test_control_output.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace tavrimex {

using test_control::replyError;
using test_control::replyOk;

namespace {

QQuickWindow* appWindow() {
    for (QWindow* window : QGuiApplication::allWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (quick && quick->objectName() == QLatin1String("appWindow")) {
            return quick;
        }
    }
    return nullptr;
}

bool shownOnScreen(const QQuickItem* item) {
    for (const QQuickItem* i = item; i; i = i->parentItem()) {
        if (!i->isVisible() || i->opacity() <= 0) {
            return false;
        }
    }
    return item->width() > 0 && item->height() > 0;
}

// Depth first over the visual tree, so popups in the overlay are found too.
QQuickItem* findVisible(QQuickItem* root, const QString& name) {
    if (root->objectName() == name && shownOnScreen(root)) {
        return root;
    }
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findVisible(child, name)) {
            return found;
        }
    }
    return nullptr;
}

void click(QQuickWindow& window, QQuickItem& item) {
    const QPointF local = item.mapToScene(QPointF(item.width() / 2, item.height() / 2));
    const QPointF global = window.mapToGlobal(local.toPoint());
    QMouseEvent press(QEvent::MouseButtonPress, local, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &release);
}

} // namespace

bool runUiCommand(const QString& command, const QString& argument) {
    if (command != QLatin1String("ui-click") && command != QLatin1String("ui-wait") &&
        command != QLatin1String("ui-show")) {
        return false;
    }
    QQuickWindow* window = appWindow();
    const QString name = argument.trimmed();
    if (!window || name.isEmpty()) {
        replyError(command, window ? QStringLiteral("no object name") : QStringLiteral("no app window"));
        return true;
    }
    if (command == QLatin1String("ui-show")) {
        const QString objectName = name.left(1).toLower() + name.mid(1);
        if (findVisible(window->contentItem(), objectName)) {
            replyOk(command);
            return true;
        }
        QQuickItem* home = window->contentItem()->findChild<QQuickItem*>(QStringLiteral("homePage"));
        QQuickItem* parent = home ? home : window->contentItem();
        QQmlComponent component(qmlEngine(window),
                                QUrl(QStringLiteral("qrc:/Tavrimex/Ui/") + name + QStringLiteral(".qml")));
        auto* view = qobject_cast<QQuickItem*>(component.create(qmlContext(parent)));
        if (!view) {
            replyError(command, component.errorString());
            return true;
        }
        view->setParent(parent);
        view->setParentItem(parent);
        view->setSize(parent->size());
        replyOk(command);
        return true;
    }
    QQuickItem* item = findVisible(window->contentItem(), name);
    if (!item) {
        replyError(command, QStringLiteral("no visible item ") + name);
        return true;
    }
    if (command == QLatin1String("ui-click")) {
        click(*window, *item);
    }
    replyOk(command);
    return true;
}

} // namespace tavrimex
