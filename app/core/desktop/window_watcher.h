#pragma once

#include "core/desktop/window_port.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace tavrimex {

inline constexpr std::chrono::milliseconds kWindowSaveDelay{300};
inline constexpr std::chrono::milliseconds kWindowSaveOnCloseLimit{250};

// Restores the window's bounds at start (centring through the host when nothing usable
// is stored) and answers nothing itself: every failure except centring goes to the caller.
struct WindowRestoreDeps {
    WindowPort* window = nullptr;
    const ScreenPort* screens = nullptr;
    std::function<QCoro::Task<>()> centerWindow; // host call; its failures are ignored
};
QCoro::Task<> restoreWindowGeometry(WindowRestoreDeps deps, StoredWindowDimensions stored);

// Watches the window: saves its bounds 300 ms after the last move or resize (only when its
// corner is on a display), and handles the close request: hide, save (250 ms at most), then
// either stay in the tray or run the exit sequence.
class WindowWatcher : public QObject {
    Q_OBJECT
public:
    struct Deps {
        WindowPort* window = nullptr;
        const ScreenPort* screens = nullptr;
        // Writes "window_dimensions"; absent until the store is there.
        std::function<QCoro::Task<>(WindowPoint, WindowSize)> writeDimensions;
        // The closeToTray setting, and whether a tray icon exists to return through.
        std::function<bool()> closeToTray;
        std::function<QCoro::Task<>(bool alreadyHidden)> exitApp;
    };

    explicit WindowWatcher(Deps deps, QObject* parent = nullptr);
    ~WindowWatcher() override;

    // Turns on prevent-close so that closing reaches handleWindowClose.
    void enablePreventClose();
    void scheduleWindowSave();
    QCoro::Task<> saveWindowDimensions();
    QCoro::Task<> handleWindowClose();

    bool isClosing() const { return m_closing; }
    std::optional<WindowPoint> lastPosition() const { return m_lastPosition; }
    std::optional<WindowSize> lastSize() const { return m_lastSize; }

private:
    void onMoved();
    void onResized();

    Deps m_deps;
    std::optional<WindowPoint> m_lastPosition;
    std::optional<WindowSize> m_lastSize;
    QTimer m_saveTimer;
    bool m_closing = false;
};

} // namespace tavrimex
