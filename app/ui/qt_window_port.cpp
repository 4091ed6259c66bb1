#include "ui/qt_window_port.h"

#include <QCloseEvent>
#include <QEvent>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace tavrimex {

namespace {

int toPixels(double v) {
    return static_cast<int>(std::lround(v));
}

} // namespace

QtWindowPort::QtWindowPort(QWindow* window, QObject* parent) : WindowPort(parent), m_window(window) {
    if (!m_window) {
        return;
    }
    m_window->installEventFilter(this);
    connect(m_window, &QWindow::xChanged, this, &WindowPort::moved);
    connect(m_window, &QWindow::yChanged, this, &WindowPort::moved);
    connect(m_window, &QWindow::widthChanged, this, &WindowPort::resized);
    connect(m_window, &QWindow::heightChanged, this, &WindowPort::resized);
    connect(m_window, &QWindow::activeChanged, this, [this] {
        if (m_window && m_window->isActive()) {
            emit focused();
        }
    });
}

QtWindowPort::~QtWindowPort() {
    if (m_window) {
        m_window->removeEventFilter(this);
    }
}

QWindow* QtWindowPort::topLevelOf(QWindow* view) {
    if (!view) {
        return nullptr;
    }
    QWindow* top = view;
    while (top->parent()) {
        top = top->parent();
    }
    return top;
}

QWindow& QtWindowPort::live() const {
    if (!m_window) {
        throw std::runtime_error("the app window no longer exists");
    }
    return *m_window;
}

WindowBounds QtWindowPort::bounds() const {
    QWindow& w = live();
    const QPoint corner = w.framePosition();
    return {{double(corner.x()), double(corner.y())}, {double(w.width()), double(w.height())}};
}

void QtWindowPort::setSize(const WindowSize& size) {
    // The size is the client area's, read and written alike: a window manager adds its
    // frame only once the window is mapped, so an outer size set before the first show
    // would come back larger at every start.
    live().resize(std::max(1, toPixels(size.width)), std::max(1, toPixels(size.height)));
}

void QtWindowPort::setPosition(const WindowPoint& position) {
    live().setFramePosition(QPoint(toPixels(position.x), toPixels(position.y)));
}

void QtWindowPort::setMinimumSize(const WindowSize& size) {
    live().setMinimumSize(QSize(toPixels(size.width), toPixels(size.height)));
}

void QtWindowPort::hide() {
    m_showPending = false;
    live().hide();
}

void QtWindowPort::minimize() {
    m_showPending = false;
    live().showMinimized();
}

void QtWindowPort::releaseShow() {
    m_holdShow = false;
    if (std::exchange(m_showPending, false)) {
        showAndFocus();
    }
}

void QtWindowPort::showAndFocus() {
    QWindow& w = live();
    if (m_holdShow) {
        m_showPending = true;
        return;
    }
    if (w.windowStates() & Qt::WindowMinimized) {
        w.setWindowStates(w.windowStates() & ~Qt::WindowMinimized);
    }
    w.show();
    w.raise();
    w.requestActivate();
}

bool QtWindowPort::isVisible() const {
    return m_window && (m_window->isVisible() || m_showPending);
}

bool QtWindowPort::isMinimized() const {
    return m_window && (m_window->windowStates() & Qt::WindowMinimized);
}

bool QtWindowPort::hasFocus() const {
    return m_window && m_window->isActive();
}

void QtWindowPort::setDarkFrame(bool dark) {
    live();
    // Linux window managers draw the frame in their own theme; there is no per-window
    // brightness to set. The value is kept for the content, which follows it.
    m_dark = dark;
}

void QtWindowPort::setPreventClose(bool prevent) {
    live();
    m_preventClose = prevent;
}

void QtWindowPort::destroy() {
    QWindow& w = live();
    m_preventClose = false;
    // The host destroys its window when it is closed and then ends its message loop.
    w.close();
}

bool QtWindowPort::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::Close && m_preventClose) {
        event->ignore();
        emit closeRequested();
        return true;
    }
    return WindowPort::eventFilter(watched, event);
}

} // namespace tavrimex
