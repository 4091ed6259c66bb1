// The engine's C ABI, implemented for the Win32 host's tests. It creates a real child view window and,
// once the host's message loop delivers the first message to it, runs the suite (suite.cpp) against
// the host's window and channel, then asks the host to close.
#include <cstdio>

#include "engine_state.h"
#include "suite.h"

namespace {

constexpr wchar_t kViewClassName[] = L"TavrimexTestEngineView";
// Posted to the view once at creation; its arrival shows that a message loop is running.
constexpr UINT kStartSuiteMessage = WM_APP + 1;

// The window procedure gets no controller, so it finds the current one here. Set at creation and
// cleared when that same controller is destroyed.
TvxViewController* g_controller = nullptr;

// The suite runs to its end inside this call, so the host's loop is held up until RunSuite
// returns. A start message arriving without a controller goes to the default handling.
LRESULT CALLBACK ViewWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kStartSuiteMessage && g_controller != nullptr) {
        test_engine::RunSuite(*g_controller);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

HWND CreateViewWindow(int width, int height) {
    static bool registered = false;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // A class name can be registered only once per module, so later views reuse the first
    // registration.
    if (!registered) {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = ViewWindowProc;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = kViewClassName;
        RegisterClassW(&windowClass);
        registered = true;
    }
    // A child window needs a parent from the start; the host re-parents it into its top-level window.
    return CreateWindowExW(0, kViewClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height, HWND_MESSAGE,
                           nullptr, instance, nullptr);
}

// Building a std::string from a null pointer is undefined, so null becomes an empty string.
std::string OrEmpty(const char* text) {
    return text == nullptr ? std::string() : std::string(text);
}

} // namespace

extern "C" {

// Copies the project's strings into the controller, so nothing here keeps pointing at the caller's
// project. The caller owns the result and ends it with tvx_view_controller_destroy.
TVX_ENGINE_API TvxViewController* tvx_view_controller_create(int width, int height,
                                                             const TvxEngineProject* project) {
    // Any non-empty value of the variable forces the failure, which lets a test see how the host
    // copes with a null controller.
    if (!test_engine::EnvironmentUtf8(L"TAVRIMEX_TEST_ENGINE_FAIL").empty() || project == nullptr) {
        return nullptr; // the engine could not start the app
    }
    auto* controller = new TvxViewController();
    controller->createdWidth = width;
    controller->createdHeight = height;
    controller->assetsPath = OrEmpty(project->assets_path);
    controller->icuDataPath = OrEmpty(project->icu_data_path);
    controller->appLibraryPath = OrEmpty(project->app_library_path);
    for (size_t i = 0; i < project->argument_count; ++i) {
        controller->arguments.push_back(OrEmpty(project->arguments[i]));
    }
    controller->view.window = CreateViewWindow(width, height);
    g_controller = controller;
    // Posted rather than sent: the suite must not start before this function has returned the
    // controller to the host.
    PostMessageW(controller->view.window, kStartSuiteMessage, 0, 0);
    return controller;
}

TVX_ENGINE_API void tvx_view_controller_destroy(TvxViewController* controller) {
    if (controller == nullptr) {
        return;
    }
    // Comes first, while the controller and its view window still exist to be looked at.
    test_engine::NoteShutdown(*controller);
    if (controller->view.window != nullptr) {
        DestroyWindow(controller->view.window);
    }
    // A controller created later may have taken this place, and destroying an older one must not
    // clear it.
    if (g_controller == controller) {
        g_controller = nullptr;
    }
    delete controller;
}

// The engine is a member of the controller, so the pointer is valid only until the controller is
// destroyed; the same holds for the view.
TVX_ENGINE_API TvxEngine* tvx_view_controller_get_engine(TvxViewController* controller) {
    return controller == nullptr ? nullptr : &controller->engine;
}

TVX_ENGINE_API TvxView* tvx_view_controller_get_view(TvxViewController* controller) {
    return controller == nullptr || controller->view.window == nullptr ? nullptr : &controller->view;
}

TVX_ENGINE_API void* tvx_view_get_native_window(TvxView* view) {
    return view == nullptr ? nullptr : view->window;
}

// Returns 1 and fills in the result when the message is claimed; otherwise returns 0 and leaves
// the result untouched.
TVX_ENGINE_API int tvx_view_controller_handle_top_level_message(TvxViewController* controller, void*,
                                                                uint32_t message, uintptr_t, intptr_t,
                                                                intptr_t* result) {
    // Every message goes to the host except the one a check asks the engine to claim.
    if (controller == nullptr || controller->claimedMessage == 0 || message != controller->claimedMessage) {
        return 0;
    }
    *result = controller->claimedResult;
    return 1;
}

TVX_ENGINE_API void tvx_engine_reload_system_fonts(TvxEngine* engine) {
    if (engine != nullptr) {
        ++engine->fontReloads;
    }
}

// Returns the existing registrar for a known name, so repeated requests add no entry and the list
// keeps the order of first requests.
TVX_ENGINE_API TvxPluginRegistrar* tvx_engine_get_registrar_for_plugin(TvxEngine* engine, const char* name) {
    if (engine == nullptr || name == nullptr) {
        return nullptr;
    }
    for (auto& registrar : engine->registrars) {
        if (registrar->name == name) {
            return registrar.get();
        }
    }
    // Each registrar is allocated on its own, so pointers handed out earlier stay valid when the
    // vector grows.
    engine->registrars.push_back(
        std::make_unique<TvxPluginRegistrar>(TvxPluginRegistrar{name, &engine->messenger}));
    return engine->registrars.back().get();
}

TVX_ENGINE_API TvxMessenger* tvx_plugin_registrar_get_messenger(TvxPluginRegistrar* registrar) {
    return registrar == nullptr ? nullptr : registrar->messenger;
}

TVX_ENGINE_API TvxMessenger* tvx_engine_get_messenger(TvxEngine* engine) {
    return engine == nullptr ? nullptr : &engine->messenger;
}

// Keeps one handler per channel: a second one replaces the first, and a null handler removes the
// entry.
TVX_ENGINE_API void tvx_messenger_set_method_call_handler(TvxMessenger* messenger, const char* channel,
                                                          TvxMethodCallHandler handler, void* userData) {
    if (messenger == nullptr || channel == nullptr) {
        return;
    }
    if (handler == nullptr) {
        messenger->handlers.erase(channel);
    } else {
        messenger->handlers[channel] = ChannelHandler{handler, userData};
    }
}

// Accepts only the first answer. Later ones return 0 and leave the bytes alone but still raise
// sendAttempts, so a check can detect a double send.
TVX_ENGINE_API int tvx_reply_send(TvxReply* reply, const uint8_t* answer, size_t answerSize) {
    if (reply == nullptr) {
        return 0;
    }
    AnswerSlot& slot = *reply->slot;
    ++slot.sendAttempts;
    if (slot.acceptedAnswers > 0) {
        return 0;
    }
    ++slot.acceptedAnswers;
    slot.bytes.assign(answer, answer + answerSize);
    return 1;
}

// Ends the reply's life; the pointer must not be used afterwards. The slot is shared, so its
// contents outlive the reply for whoever still holds it.
TVX_ENGINE_API void tvx_reply_release(TvxReply* reply) {
    if (reply == nullptr) {
        return;
    }
    if (reply->slot->acceptedAnswers == 0) {
        ++reply->slot->acceptedAnswers; // not implemented: the empty answer
        reply->slot->bytes.clear();
    }
    reply->slot->released = true;
    delete reply;
}

// Tries the per-monitor value first, then the screen's DPI, and last 96, so the result is never
// zero and callers can divide by or scale with it.
TVX_ENGINE_API unsigned int tvx_get_dpi_for_monitor(void* monitor) {
    // GetDpiForMonitor lives in shcore, which older systems lack: look it up at run time.
    if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
        using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
        auto getDpi = reinterpret_cast<GetDpiForMonitorFn>(
            reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
        UINT dpiX = 0;
        UINT dpiY = 0;
        if (getDpi != nullptr && SUCCEEDED(getDpi(static_cast<HMONITOR>(monitor), 0, &dpiX, &dpiY)) &&
            dpiX != 0) {
            return dpiX;
        }
    }
    HDC screen = GetDC(nullptr);
    const int dpi = screen == nullptr ? 0 : GetDeviceCaps(screen, LOGPIXELSX);
    if (screen != nullptr) {
        ReleaseDC(nullptr, screen);
    }
    return dpi > 0 ? static_cast<unsigned>(dpi) : 96u;
}

TVX_ENGINE_API void tvx_resync_output_streams(void) {}

} // extern "C"

namespace test_engine {

// Calls the host's channel handler directly, as the engine would for a call from the app. The
// answer is read as soon as the handler returns, so the handler has to reply before that.
tavrimex::codec::MethodAnswer Call(TvxViewController& controller, const std::string& method,
                                   tavrimex::codec::EncodableValue arguments,
                                   std::shared_ptr<AnswerSlot>* slotOut) {
    // Shared with the reply, so the bytes can still be read after the handler has released it.
    // Callers can take the slot as well to inspect send attempts and release.
    auto slot = std::make_shared<AnswerSlot>();
    if (slotOut != nullptr) {
        *slotOut = slot;
    }
    auto found = controller.engine.messenger.handlers.find("tavrimex.kestro.com/windows");
    if (found == controller.engine.messenger.handlers.end()) {
        return tavrimex::codec::MethodAnswer::notImplemented();
    }
    const tavrimex::codec::Bytes call = tavrimex::codec::encodeMethodCall({method, std::move(arguments)});
    // The reply passes to the handler, which must give it back through tvx_reply_release; nothing
    // here deletes it.
    found->second.handler(call.data(), call.size(), new TvxReply{slot}, found->second.userData);
    std::optional<tavrimex::codec::MethodAnswer> answer = tavrimex::codec::decodeAnswer(slot->bytes);
    if (!answer) {
        return tavrimex::codec::MethodAnswer::error("undecodable answer");
    }
    return *answer;
}

// Gives an empty string for null, empty or invalid UTF-16 input, the last because
// WC_ERR_INVALID_CHARS makes the conversion fail.
std::string Utf8(const wchar_t* text) {
    if (text == nullptr || *text == 0) {
        return {};
    }
    const int size =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return {};
    }
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, out.data(), size, nullptr, nullptr);
    // A length of -1 counts the terminating zero too: "é" needs 3 bytes, and the string is cut
    // back to 2.
    out.resize(size_t(size) - 1);
    return out;
}

std::wstring Wide(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), size);
    out.resize(size_t(size) - 1);
    return out;
}

// An unset variable and an empty one look alike: both give an empty string and present false.
std::string EnvironmentUtf8(const wchar_t* name, bool* present) {
    wchar_t buffer[4096];
    const DWORD length = GetEnvironmentVariableW(name, buffer, 4096);
    if (present != nullptr) {
        *present = length > 0 && length < 4096;
    }
    // When the buffer is too small the call returns the size needed instead of the length, so a
    // value of 4096 characters or more counts as absent.
    if (length == 0 || length >= 4096) {
        return {};
    }
    return Utf8(buffer);
}

} // namespace test_engine
