/*
 * Repeats the pointer's last known position to the window as a mouse move. The event filter
 * records that position and whether the pointer is inside, without consuming any event. A wheel
 * turn or changed() starts the timer, and until it runs out each frame asks for one more delivery.
 */
#include "ui/shared/hover_refresh.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWheelEvent>

namespace tavrimex {

HoverRefresh::HoverRefresh(QQuickWindow* window) : m_window(window), m_watched(window) {
    window->installEventFilter(this);
    connect(window, &QQuickWindow::afterAnimating, this, [this] {
        // The timer has no meaningful elapsed time before the first change, hence isValid().
        if (m_inside && !m_delivering && m_sinceChange.isValid() && m_sinceChange.elapsed() < kFollowMs) {
            refresh();
        }
    });
}

void HoverRefresh::changed() {
    m_sinceChange.start();
    refresh();
}

HoverRefresh::~HoverRefresh() {
    if (m_window) {
        m_window->removeEventFilter(this);
    }
}

bool HoverRefresh::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_watched || m_window.isNull() || m_delivering) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        m_pointer = static_cast<QMouseEvent*>(event)->position();
        m_inside = true;
        break;
    case QEvent::Leave:
        m_inside = false;
        break;
    case QEvent::Wheel:
        m_pointer = static_cast<QWheelEvent*>(event)->position();
        m_inside = true;
        changed();
        break;
    default:
        break;
    }
    return false;
}

void HoverRefresh::refresh() {
    if (m_pending) {
        return;
    }
    m_pending = true;
    // Queued, because the filter sees a wheel event before the window has handled it; m_pending
    // merges requests made meanwhile.
    QMetaObject::invokeMethod(this, &HoverRefresh::deliver, Qt::QueuedConnection);
}

void HoverRefresh::deliver() {
    m_pending = false;
    // A move without buttons sent during a press or grab would contradict the real mouse state.
    if (!m_window || !m_inside || QGuiApplication::mouseButtons() != Qt::NoButton ||
        m_window->mouseGrabberItem()) {
        return;
    }
    QMouseEvent move(QEvent::MouseMove, m_pointer, m_window->mapToGlobal(m_pointer), Qt::NoButton,
                     Qt::NoButton, QGuiApplication::keyboardModifiers());
    // Keeps the filter from treating this move as the user's.
    m_delivering = true;
    QCoreApplication::sendEvent(m_window, &move);
    m_delivering = false;
}

} // namespace tavrimex
