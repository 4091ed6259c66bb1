/*
 * Runs the engine's view inside a native window and carries messages and channel calls between
 * them. Creation starts the view controller from the stored project, then registers the plug-ins,
 * the call handler and the display notifications, and attaches the child view last. Window
 * messages are offered to the engine first; what it leaves goes through the switch and on to the
 * base class. The display flag is written both by power notifications and through SetDisplayOn, so
 * the latest writer wins.
 */
#include "host_window.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>

#include "display_power.h"
#include "host_plugins.h"
#include "method_codec.h"
#include "runner_method_call.h"
#include "tavrimex/channel_methods.h"
#include "tavrimex/method_reply.h"

namespace tavrimex::win {

namespace {

// Display power settings whose notifications carry the display state as their first 32-bit value.
constexpr GUID kSessionDisplayStatus = {
    0x2B84C20E, 0xAD23, 0x4DDF, {0x93, 0xDB, 0x05, 0xFF, 0xBD, 0x7E, 0xFC, 0xA5}};
constexpr GUID kConsoleDisplayState = {
    0x6FE69556, 0x704A, 0x47A0, {0x8F, 0x24, 0xC2, 0x8D, 0x93, 0x6F, 0xDA, 0x47}};

// A plug-in library or other component may post this to close the window from outside the engine.
constexpr UINT kCloseRequestMessage = 0x8582;
// The wparam must match as well; the message number alone closes nothing.
constexpr WPARAM kCloseRequestCode = 0x800;

// Data4 is an array, so its eight bytes are compared element by element.
bool SameGuid(const GUID& a, const GUID& b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::equal(std::begin(a.Data4), std::end(a.Data4), std::begin(b.Data4));
}

} // namespace

HostWindow::HostWindow(const EngineProject& project) : m_project(std::make_unique<EngineProject>(project)) {}

// The controller goes first because the engine was started with pointers to strings that m_project
// owns.
HostWindow::~HostWindow() {
    m_viewController.reset();
    m_project.reset();
}

bool HostWindow::OnWindowCreated() {
    if (!Win32Window::OnWindowCreated()) {
        return false;
    }

    const RECT frame = ClientArea();
    // The struct borrows its strings from m_project, which stays unchanged until the destructor.
    const TvxEngineProject project = m_project->View();
    m_viewController.reset(
        tvx_view_controller_create(frame.right - frame.left, frame.bottom - frame.top, &project));
    TvxEngine* engine = tvx_view_controller_get_engine(m_viewController.get());
    TvxView* view = tvx_view_controller_get_view(m_viewController.get());
    // Checked before anything is registered, so a failed engine start leaves no handler or
    // notification behind.
    if (engine == nullptr || view == nullptr) {
        return false;
    }

    RegisterHostPlugins(engine);
    // `this` comes back as userData in OnChannelCall, so this object must outlive the handler's
    // use.
    tvx_messenger_set_method_call_handler(tvx_engine_get_messenger(engine), kHostChannelName, &OnChannelCall,
                                          this);

    // Without these the display state changes only through setDisplayOn.
    m_sessionDisplayNotification =
        RegisterPowerSettingNotification(WindowHandle(), &kSessionDisplayStatus, DEVICE_NOTIFY_WINDOW_HANDLE);
    m_consoleDisplayNotification =
        RegisterPowerSettingNotification(WindowHandle(), &kConsoleDisplayState, DEVICE_NOTIFY_WINDOW_HANDLE);

    AttachChildView(static_cast<HWND>(tvx_view_get_native_window(view)));
    return true;
}

void HostWindow::OnWindowDestroyed() {
    UnregisterPowerNotifications();
    // reset() nulls the pointer before it destroys the controller, so messages arriving during the
    // teardown bypass the engine.
    m_viewController.reset();
    Win32Window::OnWindowDestroyed();
}

// Each handle is nulled once released, so a repeated call does nothing; a failed registration left
// null and is skipped.
void HostWindow::UnregisterPowerNotifications() {
    if (m_sessionDisplayNotification != nullptr) {
        UnregisterPowerSettingNotification(m_sessionDisplayNotification);
        m_sessionDisplayNotification = nullptr;
    }
    if (m_consoleDisplayNotification != nullptr) {
        UnregisterPowerSettingNotification(m_consoleDisplayNotification);
        m_consoleDisplayNotification = nullptr;
    }
}

void HostWindow::OnChannelCall(const uint8_t* call, size_t callSize, TvxReply* reply, void* userData) {
    // Built before decoding, so the early return below still leaves a reply object to answer the
    // call.
    engine::MethodReply answer(reply);
    std::optional<codec::MethodCall> decoded = codec::decodeMethodCall(codec::ByteView(call, callSize));
    if (!decoded) {
        return; // the engine only hands over decodable calls; the reply answers "not implemented"
    }
    HandleRunnerMethodCall(*static_cast<HostWindow*>(userData), *decoded, answer);
}

LRESULT HostWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    // Null until OnWindowCreated has stored the controller, and again after teardown.
    if (m_viewController) {
        intptr_t result = 0;
        if (tvx_view_controller_handle_top_level_message(m_viewController.get(), window, message, wparam,
                                                         lparam, &result)) {
            return result;
        }
    }

    switch (message) {
    case WM_FONTCHANGE:
        if (TvxEngine* engine = tvx_view_controller_get_engine(m_viewController.get())) {
            tvx_engine_reload_system_fonts(engine);
        }
        break;
    case WM_POWERBROADCAST:
        if (wparam == PBT_POWERSETTINGCHANGE && lparam != 0) {
            const auto* setting = reinterpret_cast<const POWERBROADCAST_SETTING*>(lparam);
            const bool isDisplaySetting = SameGuid(setting->PowerSetting, kSessionDisplayStatus) ||
                                          SameGuid(setting->PowerSetting, kConsoleDisplayState);
            // The payload is a byte array, so four bytes must exist before they are copied. With
            // shorter data this stays 0, and the length check in DisplayStateFromPowerSetting
            // keeps that from reading as off.
            DWORD firstValue = 0;
            if (setting->DataLength >= sizeof firstValue) {
                std::memcpy(&firstValue, setting->Data, sizeof firstValue);
            }
            // An empty result keeps the last known state: value 2 sets the flag to true, value 7
            // leaves it alone.
            if (std::optional<bool> displayOn =
                    DisplayStateFromPowerSetting(isDisplaySetting, setting->DataLength, firstValue)) {
                m_displayOn = *displayOn;
            }
        }
        break;
    case kCloseRequestMessage:
        if (wparam == kCloseRequestCode) {
            // Destroys the window directly, without a WM_CLOSE first.
            DestroyWindow(window);
        }
        break;
    default:
        break;
    }
    return Win32Window::HandleMessage(window, message, wparam, lparam);
}

} // namespace tavrimex::win
