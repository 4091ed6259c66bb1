#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <QPointer>

class QQuickWindow;

namespace tavrimex {

// Hover as the pointer finds it, also when the pointer stands still and the screen moves under
// it: a sheet or dialog opening over a hovered row, a list scrolling by the wheel. Qt Quick only
// re-delivers hover when the pointer moves, so a row could keep its hover fill after it left
// the pointer. For a while after such a change (a turn of the wheel, a route opening or
// closing: `changed()`), each frame gives the window the pointer's last move again (no button
// held, nothing grabbing the mouse), and every item works out again whether it is under it.
class HoverRefresh final : public QObject {
public:
    explicit HoverRefresh(QQuickWindow* window);
    ~HoverRefresh() override;

    // The screen is about to move under the pointer: hover follows for the next frames.
    void changed();
    // How long after a change the frames keep hover in step (a wheel's scroll, a popup's
    // transition).
    static constexpr int kFollowMs = 1500;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void deliver();

    QPointer<QQuickWindow> m_window;
    // The window as the filter sees it, compared and never used: while the window is destroyed
    // (its QWindow part still sends events) it is no QQuickWindow any more, and reading
    // m_window then would cast it to one.
    const QObject* m_watched = nullptr;
    QPointF m_pointer;
    bool m_inside = false;
    bool m_pending = false;
    bool m_delivering = false;
    QElapsedTimer m_sinceChange;
};

} // namespace tavrimex
