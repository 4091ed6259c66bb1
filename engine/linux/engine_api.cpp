// The C embedding interface of the Linux engine: thin wrappers over the engine's C++ types.
#include "tavrimex/engine_api.h"

#include "messenger.h"
#include "view_controller.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>

using tavrimex::engine::Engine;
using tavrimex::engine::Messenger;
using tavrimex::engine::PluginRegistrar;
using tavrimex::engine::View;
using tavrimex::engine::ViewController;

namespace {

std::unique_ptr<QApplication>
    g_application; // the process's one application object (see tvx_platform_initialize)

template <typename To, typename From> To* as(From* p) {
    return reinterpret_cast<To*>(p);
}

} // namespace

extern "C" {

TvxViewController* tvx_view_controller_create(int width, int height, const TvxEngineProject* project) {
    if (!project || width < 0 || height < 0) {
        return nullptr;
    }
    std::string error;
    auto controller = ViewController::create(width, height, *project, &error);
    if (!controller) {
        std::fprintf(stderr, "tavrimex engine: %s\n", error.c_str());
        return nullptr;
    }
    return as<TvxViewController>(controller.release());
}

void tvx_view_controller_destroy(TvxViewController* controller) {
    delete as<ViewController>(controller);
}

TvxEngine* tvx_view_controller_get_engine(TvxViewController* controller) {
    return controller ? as<TvxEngine>(as<ViewController>(controller)->engine()) : nullptr;
}

TvxView* tvx_view_controller_get_view(TvxViewController* controller) {
    return controller ? as<TvxView>(as<ViewController>(controller)->view()) : nullptr;
}

void* tvx_view_get_native_window(TvxView* view) {
    return view ? static_cast<void*>(as<View>(view)->window.data()) : nullptr;
}

int tvx_view_controller_handle_top_level_message(TvxViewController*, void*, uint32_t, uintptr_t, intptr_t,
                                                 intptr_t*) {
    // No engine component takes top-level window events yet; the host handles them all.
    return 0;
}

void tvx_engine_reload_system_fonts(TvxEngine* engine) {
    if (engine) {
        as<Engine>(engine)->reloadSystemFonts();
    }
}

TvxPluginRegistrar* tvx_engine_get_registrar_for_plugin(TvxEngine* engine, const char* name) {
    if (!engine || !name) {
        return nullptr;
    }
    return as<TvxPluginRegistrar>(as<Engine>(engine)->registrar(name));
}

TvxMessenger* tvx_plugin_registrar_get_messenger(TvxPluginRegistrar* registrar) {
    return registrar ? Messenger::toHandle(as<PluginRegistrar>(registrar)->messenger) : nullptr;
}

TvxMessenger* tvx_engine_get_messenger(TvxEngine* engine) {
    return engine ? Messenger::toHandle(&as<Engine>(engine)->messenger()) : nullptr;
}

void tvx_messenger_set_method_call_handler(TvxMessenger* messenger, const char* channel,
                                           TvxMethodCallHandler handler, void* user_data) {
    if (messenger && channel) {
        Messenger::fromHandle(messenger)->setHandler(channel, handler, user_data);
    }
}

int tvx_reply_send(TvxReply* reply, const uint8_t* answer, size_t answer_size) {
    return tavrimex::engine::sendReply(reply, answer, answer_size);
}

void tvx_reply_release(TvxReply* reply) {
    tavrimex::engine::releaseReply(reply);
}

unsigned int tvx_get_dpi_for_monitor(void* monitor) {
    // Qt positions windows in device-independent pixels and applies the screen's scale itself, so
    // the DPI that matters to the host is the logical one (96 unless the user forces another).
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return 96;
    }
    QScreen* screen = monitor ? static_cast<QScreen*>(monitor) : QGuiApplication::primaryScreen();
    if (!screen) {
        return 96;
    }
    const double dpi = screen->logicalDotsPerInch();
    return dpi > 0 ? static_cast<unsigned int>(std::lround(dpi)) : 96;
}

void tvx_resync_output_streams(void) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::ios::sync_with_stdio(true);
}

void tvx_platform_initialize(int* argc, char** argv) {
    if (QCoreApplication::instance()) {
        return;
    }
    // A widgets application: the app's tray icon needs one, and there can be only one per process.
    g_application = std::make_unique<QApplication>(*argc, argv);
    g_application->setQuitOnLastWindowClosed(false);
}

int tvx_run_message_loop(void) {
    return QCoreApplication::instance() ? QCoreApplication::exec() : 1;
}

void tvx_quit_message_loop(int exit_code) {
    QCoreApplication::exit(exit_code);
}

void tvx_platform_shutdown(void) {
    g_application.reset();
}

} // extern "C"
