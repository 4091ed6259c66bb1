#pragma once

#include "core/desktop/window_port.h"

#include <QPointer>
#include <QWindow>

namespace tavrimex {

// The WindowPort over the host's top-level QWindow. The engine hands the app its view (a
// child of that window); the top-level window is the view's parent. Bounds are the frame's
// top-left corner and the client area's size, in Qt's device-independent pixels.
//
// Close requests are taken off the window's event stream by an event filter while
// prevent-close is on, so the host never sees them; destroy() turns the filter off and
// closes the window, which the host answers by destroying it and ending its loop with 0.
class QtWindowPort final : public WindowPort {
    Q_OBJECT
public:
    explicit QtWindowPort(QWindow* window, QObject* parent = nullptr);
    ~QtWindowPort() override;

    // The window the app shows: the top-level parent of the engine's view, or the view
    // itself when it has no parent.
    static QWindow* topLevelOf(QWindow* view);

    WindowBounds bounds() const override;
    void setSize(const WindowSize& size) override;
    void setPosition(const WindowPoint& position) override;
    void setMinimumSize(const WindowSize& size) override;
    void hide() override;
    void minimize() override;
    void showAndFocus() override;
    bool isVisible() const override;
    bool isMinimized() const override;
    bool hasFocus() const override;
    void setDarkFrame(bool dark) override;
    void setPreventClose(bool prevent) override;
    void destroy() override;

    // Until releaseShow(), showAndFocus() is only noted (and counts as visible): the start-up
    // asks for the window before its content is built, and a window on screen then shows
    // black until it is. releaseShow() shows it if it was asked for meanwhile.
    void holdShow() { m_holdShow = true; }
    void releaseShow();

    bool darkFrame() const { return m_dark; }
    bool preventsClose() const { return m_preventClose; }
    QWindow* window() const { return m_window; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWindow& live() const;

    QPointer<QWindow> m_window;
    bool m_preventClose = false;
    bool m_holdShow = false;
    bool m_showPending = false;
    bool m_dark = false;
};

} // namespace tavrimex
