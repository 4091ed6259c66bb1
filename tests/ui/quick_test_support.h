#pragma once

#include <QPointF>
#include <QString>

#include <memory>
#include <vector>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace tavrimex {
class AppWindowHost;
class UiContext;
} // namespace tavrimex

namespace tavrimex::test {

// The app's QML window on its own (no engine view, no provider container): a UiContext with
// its default theme, and the window built by the real host, shown and mounted.
class QuickWindowFixture {
public:
    QuickWindowFixture();
    ~QuickWindowFixture();

    UiContext& context() { return *m_context; }
    QQmlEngine& engine();
    QQuickWindow& window();

    // The visible item of that objectName anywhere in the window (popups included); null when
    // there is none.
    QQuickItem* find(const QString& objectName) const;
    // Waits until such an item is visible (popups open with a transition).
    QQuickItem* waitFor(const QString& objectName) const;
    // Waits until the navigator has no open route (closing transitions done).
    bool waitForNoRoutes() const;
    // Every item of the window, popups included.
    std::vector<QQuickItem*> allItems() const;

    void click(QQuickItem* item) const;
    void clickAt(QPointF scenePoint) const;
    void key(int key, int modifiers = 0) const;

private:
    std::unique_ptr<UiContext> m_context;
    std::unique_ptr<AppWindowHost> m_host;
};

} // namespace tavrimex::test
