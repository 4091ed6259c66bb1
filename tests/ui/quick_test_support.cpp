/*
 * Drives the app's real QML window from tests: it finds items by object name, waits for them and
 * sends mouse and key input. The constructor builds the context, then the host on top of it, and
 * waits until the window is exposed. Lookups walk the item tree afresh each time, so they follow
 * popups and pages as these come and go. The waits run the event loop and then allow 300 ms for
 * transitions, so call them before clicking on something that has just opened.
 */
#include "quick_test_support.h"

#include "async_test.h"

#include "ui/shared/route_stack.h"
#include "ui/shared/ui_context.h"
#include "ui/shell/app_window_host.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace tavrimex::test {

namespace {

// Depth first, a parent before its children, so with duplicate names find() returns the first
// match in this order.
void collect(QQuickItem* item, std::vector<QQuickItem*>& out) {
    out.push_back(item);
    for (QQuickItem* child : item->childItems()) {
        collect(child, out);
    }
}

// Like a person before a click: the nearest scrolling view moves the item into its viewport
// (the Material controls are tall enough that a dialog's content can overflow a 600 px window).
void scrollIntoView(QQuickItem* item) {
    for (QQuickItem* view = item->parentItem(); view; view = view->parentItem()) {
        if (!view->inherits("QQuickFlickable")) {
            continue;
        }
        // With contentY 100, a view height of 600 and an item from 580 to 628, the new contentY is
        // 128. An item whose top is at -30 gives 70.
        const qreal contentY = view->property("contentY").toReal();
        const QPointF inView = item->mapToItem(view, QPointF(0, 0));
        const qreal top = inView.y();
        const qreal bottom = top + item->height();
        if (top < 0) {
            view->setProperty("contentY", contentY + top);
        } else if (bottom > view->height()) {
            view->setProperty("contentY", contentY + (bottom - view->height()));
        }
        return;
    }
}

// Opacity is not passed down as a value: a child of a fully transparent parent still reports 1, so
// each ancestor has to be checked.
bool shownOnScreen(QQuickItem* item) {
    for (QQuickItem* i = item; i; i = i->parentItem()) {
        if (!i->isVisible() || i->opacity() <= 0.0) {
            return false;
        }
    }
    return true;
}

} // namespace

QuickWindowFixture::QuickWindowFixture()
    : m_context(std::make_unique<UiContext>(UiContext::Deps{})),
      m_host(std::make_unique<AppWindowHost>(*m_context)) {
    m_host->create(nullptr);
    m_host->window()->resize(800, 600);
    if (!QTest::qWaitForWindowExposed(m_host->window())) {
        // Fatal assertions return from the function and cannot be used in a constructor, so this
        // records the failure and goes on.
        ADD_FAILURE() << "the app window was never exposed";
    }
}

QuickWindowFixture::~QuickWindowFixture() {
    // The host was built on a reference to the context, so it has to go first.
    m_host.reset();
    m_context.reset();
}

QQuickWindow& QuickWindowFixture::window() {
    return *m_host->window();
}

QQmlEngine& QuickWindowFixture::engine() {
    return *m_host->engine();
}

std::vector<QQuickItem*> QuickWindowFixture::allItems() const {
    std::vector<QQuickItem*> items;
    collect(m_host->window()->contentItem(), items);
    return items;
}

QQuickItem* QuickWindowFixture::find(const QString& objectName) const {
    for (QQuickItem* item : allItems()) {
        if (item->objectName() == objectName && shownOnScreen(item)) {
            return item;
        }
    }
    return nullptr;
}

QQuickItem* QuickWindowFixture::waitFor(const QString& objectName) const {
    QQuickItem* found = nullptr;
    runLoopUntil([&] { return (found = find(objectName)) != nullptr; }, 5s);
    // Past the enter transition, so presses land on the final geometry.
    runLoopFor(300ms);
    // Looked up again, because the item may have been replaced or hidden during the pause. After a
    // timeout this is normally null.
    return find(objectName);
}

bool QuickWindowFixture::waitForNoRoutes() const {
    const bool empty = runLoopUntil([&] { return m_context->navigator()->depth() == 0; }, 5s);
    runLoopFor(300ms);
    return empty;
}

void QuickWindowFixture::click(QQuickItem* item) const {
    scrollIntoView(item);
    // The centre is mapped after the scrolling, which may have moved the item.
    clickAt(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)));
}

void QuickWindowFixture::clickAt(QPointF scenePoint) const {
    QTest::mouseClick(m_host->window(), Qt::LeftButton, Qt::NoModifier, scenePoint.toPoint());
}

void QuickWindowFixture::key(int key, int modifiers) const {
    QTest::keyClick(m_host->window(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
}

} // namespace tavrimex::test
