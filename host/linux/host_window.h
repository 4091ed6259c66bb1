#pragma once

#include "engine_project.h"
#include "power_backend.h"
#include "runner_channel.h"
#include "window_logic.h"

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWindow>

#include <memory>

class QEvent;

namespace tavrimex::host {

// The host's one top-level window and what it owns: the engine's view controller, the native
// channel and the display state. Created hidden; the app shows it. Destroying it (the user closes
// it, the app destroys it, or the host stops waiting after SIGTERM) releases the engine and, when
// quit-when-closed is set, ends the message loop.
class HostWindow : public RunnerHost {
public:
    HostWindow(EngineProject project, std::unique_ptr<PowerBackend> power);
    ~HostWindow() override;
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // Origin and size in logical pixels (96 DPI units), scaled by the DPI the engine reports for
    // the screen at the origin. True when the window exists and the engine started in it.
    bool createTopLevel(const QString& title, QPoint origin, QSize size);
    void destroyTopLevel();
    // Posts the end-session event to the window, for the app to end itself (WM_ENDSESSION on
    // Windows). False when there is no window to post it to.
    bool requestEndSession();
    void setQuitWhenClosed(bool quit) { m_quitWhenClosed = quit; }

    QWindow* windowHandle() const { return m_window.get(); }

    // RunnerHost
    bool centerWindow() override;
    bool isAppWindowOnTop() override;
    bool displayOn() const override { return m_displayOn; }
    void setDisplayOn(bool on) override { m_displayOn = on; }
    PowerBackend& power() override { return *m_power; }

private:
    class TopLevel;

    bool handleEvent(QEvent* event);
    bool onWindowCreated();
    void onWindowDestroyed();
    static void onChannelCall(const uint8_t* call, size_t size, TvxReply* reply, void* userData);

    EngineProject m_project;
    std::unique_ptr<PowerBackend> m_power;
    std::unique_ptr<QWindow> m_window;
    TvxViewController* m_controller = nullptr;
    QWindow* m_view = nullptr;
    bool m_quitWhenClosed = false;
    bool m_displayOn = true;
    std::unique_ptr<QObject> m_lifetime = std::make_unique<QObject>(); // context of queued work
};

} // namespace tavrimex::host
