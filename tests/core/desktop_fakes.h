#pragma once

#include "core/desktop/tray_port.h"
#include "core/desktop/window_port.h"

#include <stdexcept>

namespace tavrimex::test {

// A window that records what was done to it; failures are switched on per operation.
class FakeWindow final : public WindowPort {
public:
    // Mutable because hasFocus() is const. The count tells a test whether the window was asked at
    // all.
    mutable int focusReads = 0;
    WindowBounds current{{100, 100}, {820, 680}};
    WindowSize minimum;
    bool visible = true;
    bool minimized = false;
    bool focus = false;
    bool preventClose = false;
    bool destroyed = false;
    bool failHide = false;
    bool failDestroy = false;
    int hideCalls = 0;
    int minimizeCalls = 0;
    int showCalls = 0;

    WindowBounds bounds() const override { return current; }
    void setSize(const WindowSize& size) override { current.size = size; }
    void setPosition(const WindowPoint& position) override { current.position = position; }
    void setMinimumSize(const WindowSize& size) override { minimum = size; }
    void hide() override {
        // Counted before the throw, so a failed attempt shows up too, while visible keeps its old
        // value.
        ++hideCalls;
        if (failHide) {
            throw std::runtime_error("hide failed");
        }
        visible = false;
    }
    void minimize() override {
        ++minimizeCalls;
        minimized = true;
    }
    void showAndFocus() override {
        ++showCalls;
        visible = true;
        minimized = false;
        focus = true;
    }
    bool isVisible() const override { return visible; }
    bool isMinimized() const override { return minimized; }
    bool hasFocus() const override {
        ++focusReads;
        return focus;
    }
    void setDarkFrame(bool) override {}
    void setPreventClose(bool prevent) override { preventClose = prevent; }
    void destroy() override {
        if (failDestroy) {
            throw std::runtime_error("destroy failed");
        }
        destroyed = true;
    }

    // Acts like a user dragging the window. setPosition() changes the same field without the
    // signal, so a listener to moved() hears only of moves made here.
    void moveTo(WindowPoint p) {
        current.position = p;
        emit moved();
    }
};

class FakeScreens final : public ScreenPort {
public:
    // The visible area is 40 shorter than the full height, so tests can tell the two apart.
    std::vector<DisplayInfo> list{DisplayInfo{{1920, 1080}, WindowPoint{0, 0}, WindowSize{1920, 1040}}};
    std::vector<DisplayInfo> displays() const override { return list; }
    // Needs at least one entry in the list, as front() on an empty vector is undefined.
    DisplayInfo primaryDisplay() const override { return list.front(); }
};

class FakeTray final : public TrayPort {
public:
    bool available = true;
    bool shown = false;
    QString icon;
    QList<TrayMenuItem> menu;
    QString toolTip;
    int popUps = 0;

    bool isAvailable() const override { return available; }
    void setIcon(const QString& assetPath) override {
        icon = assetPath;
        // Setting an icon is what makes the tray count as shown. remove() clears that flag but
        // leaves icon, menu and tool tip readable.
        shown = true;
    }
    void setMenu(const QList<TrayMenuItem>& items) override { menu = items; }
    void setToolTip(const QString& text) override { toolTip = text; }
    void popUpMenu() override { ++popUps; }
    void remove() override { shown = false; }
    bool isShown() const override { return shown; }
};

} // namespace tavrimex::test
