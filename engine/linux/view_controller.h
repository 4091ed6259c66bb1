#pragma once

#include "app_library.h"
#include "messenger.h"

#include <QPointer>
#include <QWindow>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tavrimex::engine {

// Registrar handed to a plug-in: its name and the engine's messenger.
struct PluginRegistrar {
    std::string name;
    Messenger* messenger = nullptr;
};

// The running engine: the messenger, the plug-in registrars and the loaded app.
class Engine {
public:
    Messenger& messenger() { return m_messenger; }
    PluginRegistrar* registrar(const std::string& name);
    void reloadSystemFonts() {}

private:
    friend class ViewController;

    Messenger m_messenger;
    std::map<std::string, std::unique_ptr<PluginRegistrar>> m_registrars;
    std::unique_ptr<AppLibrary> m_app;
};

// The engine's view: a plain native window that the host makes its child and the app draws into.
struct View {
    QPointer<QWindow> window;
};

// What tvx_view_controller_create returns: owns the engine and the view.
class ViewController {
public:
    // Starts the engine: creates the view, loads the app library and runs its entry point.
    static std::unique_ptr<ViewController> create(int width, int height, const TvxEngineProject& project,
                                                  std::string* error);
    ~ViewController();

    Engine* engine() { return m_engine.get(); }
    View* view() { return m_view.get(); }

private:
    ViewController() = default;

    std::unique_ptr<Engine> m_engine;
    std::unique_ptr<View> m_view;
};

// A project path made absolute: relative paths are taken from the executable's folder.
std::string resolveProjectPath(const char* path);

} // namespace tavrimex::engine
