#include "ui/shell/window_focus.h"

#include "platform/this_platform.h"

#include <QGuiApplication>
#include <QWindow>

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
    if (!giveInputFocus(*m_quick)) {
        m_quick->requestActivate();
    }
}

} // namespace tavrimex
