/*
 * Builds and tears down one running engine: a native window, a messenger and the loaded app.
 * create() makes them in that order, because the app's entry point receives the messenger's
 * function table and may ask for the window at once. Calls the app sends while starting wait for
 * the event loop, so the host can still register handlers after create() returns.
 */
#include "view_controller.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>

namespace tavrimex::engine {

PluginRegistrar* Engine::registrar(const std::string& name) {
    // One registrar per name: asking again returns the same pointer, which stays valid as long as
    // the engine.
    auto& slot = m_registrars[name];
    if (!slot) {
        slot = std::make_unique<PluginRegistrar>(PluginRegistrar{name, &m_messenger});
    }
    return slot.get();
}

std::string resolveProjectPath(const char* path) {
    const QString p = QString::fromUtf8(path ? path : "");
    if (QDir::isAbsolutePath(p)) {
        return p.toStdString();
    }
    // The working directory plays no part: "data/app.so" for a program in /opt/demo becomes
    // /opt/demo/data/app.so.
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(p).toStdString();
}

std::unique_ptr<ViewController> ViewController::create(int width, int height, const TvxEngineProject& project,
                                                       std::string* error) {
    // The cast also rejects a plain QCoreApplication, as a QWindow needs the GUI one.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        *error = "no GUI application object: call tvx_platform_initialize first";
        return nullptr;
    }
    auto controller = std::unique_ptr<ViewController>(new ViewController());
    controller->m_view = std::make_unique<View>();
    controller->m_view->window = new QWindow();
    controller->m_view->window->resize(width, height);
    controller->m_engine = std::make_unique<Engine>();
    Engine& engine = *controller->m_engine;
    engine.m_messenger.setViewWindow(controller->m_view->window.data());

    engine.m_app = AppLibrary::load(resolveProjectPath(project.app_library_path), error);
    if (!engine.m_app) {
        return nullptr;
    }
    std::vector<std::string> arguments;
    for (std::size_t i = 0; i < project.argument_count; ++i) {
        arguments.emplace_back(project.arguments[i] ? project.arguments[i] : "");
    }
    const int status = engine.m_app->runMain(engine.m_messenger.appApi(), arguments);
    if (status != 0) {
        *error = "the app's entry point failed with status " + std::to_string(status);
        // The destructor calls this again, but the hook runs only once.
        engine.m_app->shutdown();
        return nullptr;
    }
    return controller;
}

ViewController::~ViewController() {
    if (m_engine) {
        // Calls still waiting are answered first, so the app sees them end before it is told to stop.
        m_engine->m_messenger.shutdown();
        // Null when create() failed to load the library.
        if (m_engine->m_app) {
            m_engine->m_app->shutdown();
        }
    }
    // The QPointer turns null if a parent window has already deleted this one, which prevents a
    // second delete.
    if (m_view && m_view->window) {
        delete m_view->window.data();
    }
}

} // namespace tavrimex::engine
