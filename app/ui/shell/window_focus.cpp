#include "ui/shell/window_focus.h"

#include <QGuiApplication>
#include <QWindow>

#ifdef Q_OS_LINUX
#include <xcb/xcb.h>
#endif

namespace tavrimex {

WindowFocusHandOff::WindowFocusHandOff(QWindow* quickWindow, QObject* parent)
    : QObject(parent), m_quick(quickWindow) {
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &WindowFocusHandOff::onFocusWindowChanged);
}

void WindowFocusHandOff::onFocusWindowChanged(QWindow* focus) {
    if (!m_quick || !focus || focus == m_quick) {
        return;
    }
    // Only the windows around the Quick window: a dialog of another kind keeps its focus.
    for (QWindow* w = m_quick->parent(); w; w = w->parent()) {
        if (w == focus) {
            handOff();
            return;
        }
    }
}

void WindowFocusHandOff::handOff() {
    if (!m_quick || !m_quick->isVisible()) {
        return;
    }
#ifdef Q_OS_LINUX
    // Only on xcb itself: the offscreen platform offers the same interface without a
    // connection of its own.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (connection && QGuiApplication::platformName() == QLatin1String("xcb")) {
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, xcb_window_t(m_quick->winId()),
                            XCB_CURRENT_TIME);
        xcb_flush(connection);
        return;
    }
#endif
    m_quick->requestActivate();
}

} // namespace tavrimex
