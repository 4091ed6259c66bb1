#pragma once

#include "core/desktop/window_geometry.h"

#include <QCoroTask>
#include <QObject>

#include <vector>

namespace tavrimex {

// The app's one top-level window, as the window facility offers it. Operations that can
// fail throw std::exception; the callers log and go on.
class WindowPort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~WindowPort() override = default;

    virtual WindowBounds bounds() const = 0;
    virtual void setSize(const WindowSize& size) = 0;
    virtual void setPosition(const WindowPoint& position) = 0;
    virtual void setMinimumSize(const WindowSize& size) = 0;
    virtual void hide() = 0;
    virtual void minimize() = 0;
    // Shows the window as the active window, restoring it first when minimized, and focuses it.
    virtual void showAndFocus() = 0;
    virtual bool isVisible() const = 0;
    virtual bool isMinimized() const = 0;
    virtual bool hasFocus() const = 0;
    virtual void setDarkFrame(bool dark) = 0;
    // While on, a close request is reported through closeRequested instead of closing.
    virtual void setPreventClose(bool prevent) = 0;
    virtual void destroy() = 0;

signals:
    void moved();
    void resized();
    void focused();
    void closeRequested();
};

// The displays attached now, the primary one first.
class ScreenPort {
public:
    virtual ~ScreenPort() = default;
    virtual std::vector<DisplayInfo> displays() const = 0;
    virtual DisplayInfo primaryDisplay() const = 0;
};

} // namespace tavrimex
