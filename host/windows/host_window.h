#pragma once

#include <memory>

#include "engine_project.h"
#include "tavrimex/engine_api.h"
#include "win32_window.h"

namespace tavrimex::win {

// The app's one top-level window: runs the engine's view inside it, registers the plug-ins and the
// native channel, and tracks whether the display is on from the system's power-setting notifications.
class HostWindow : public Win32Window {
public:
    explicit HostWindow(const EngineProject& project);
    ~HostWindow() override;

    bool DisplayOn() const { return m_displayOn; }
    void SetDisplayOn(bool displayOn) { m_displayOn = displayOn; }

protected:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept override;
    bool OnWindowCreated() override;
    void OnWindowDestroyed() override;

private:
    struct ViewControllerDeleter {
        void operator()(TvxViewController* controller) const { tvx_view_controller_destroy(controller); }
    };
    using ViewControllerPtr = std::unique_ptr<TvxViewController, ViewControllerDeleter>;

    static void OnChannelCall(const uint8_t* call, size_t callSize, TvxReply* reply, void* userData);
    void UnregisterPowerNotifications();

    std::unique_ptr<EngineProject> m_project;
    ViewControllerPtr m_viewController;
    HPOWERNOTIFY m_sessionDisplayNotification = nullptr;
    HPOWERNOTIFY m_consoleDisplayNotification = nullptr;
    bool m_displayOn = true;
};

} // namespace tavrimex::win
