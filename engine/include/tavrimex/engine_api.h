/*
 * Embedding interface of the Tavrimex engine: the small C ABI that a host executable links against.
 *
 * Only plain C types cross this boundary. Values travel as bytes of the standard method codec
 * (engine/codec/method_codec.h); strings are NUL-terminated UTF-8. Every function must be called on
 * the thread that runs the host's message loop (the engine delivers channel calls on that thread).
 *
 * Ownership: the host owns the view controller (create/destroy). The engine, the view, the messenger
 * and the registrars belong to the view controller and stay valid until it is destroyed.
 */
#ifndef TAVRIMEX_ENGINE_API_H
#define TAVRIMEX_ENGINE_API_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(TVX_ENGINE_BUILDING)
#define TVX_ENGINE_API __declspec(dllexport)
#elif defined(TVX_ENGINE_STATIC)
#define TVX_ENGINE_API
#else
#define TVX_ENGINE_API __declspec(dllimport)
#endif
#else
#define TVX_ENGINE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque handles. */
typedef struct TvxViewController TvxViewController;
typedef struct TvxEngine TvxEngine;
typedef struct TvxView TvxView;
typedef struct TvxMessenger TvxMessenger;
typedef struct TvxPluginRegistrar TvxPluginRegistrar;
typedef struct TvxReply TvxReply;

/*
 * Engine project: what the engine needs to start the app. The paths are UTF-8 and may be relative to
 * the executable's folder (the host passes "data\..." / "data/..." paths). The engine copies
 * everything it needs during tvx_view_controller_create; the project may be released afterwards.
 */
typedef struct TvxEngineProject {
    const char* assets_path;   /* the toolkit's asset folder inside "data" */
    const char* icu_data_path; /* "data" + "/icudtl.dat" (unused by this engine, kept for the host's shape) */
    const char* app_library_path; /* "data" + "/app.so" */
    const char* const* arguments; /* entry-point arguments: the command line without the program name */
    size_t argument_count;
} TvxEngineProject;

/* ---- View controller ------------------------------------------------------------------------- */

/*
 * Creates and runs the engine for a view of the given client size (in the host window's units:
 * physical pixels on Windows, Qt's device-independent pixels on Linux): loads the app
 * library and calls its entry point with the project's arguments. Returns NULL when the engine cannot
 * start (the app library is missing or has no entry point, or its entry point reported failure).
 */
TVX_ENGINE_API TvxViewController* tvx_view_controller_create(int width, int height,
                                                             const TvxEngineProject* project);

/* Shuts the engine down (the app's shutdown hook runs, pending calls are dropped) and frees it. NULL is
 * ignored. */
TVX_ENGINE_API void tvx_view_controller_destroy(TvxViewController* controller);

/* The controller's engine and view; NULL when the controller is NULL or has none. */
TVX_ENGINE_API TvxEngine* tvx_view_controller_get_engine(TvxViewController* controller);
TVX_ENGINE_API TvxView* tvx_view_controller_get_view(TvxViewController* controller);

/*
 * Native window of the view: an HWND on Windows (to be made a child of the host's top-level window),
 * a QWindow* on Linux. NULL when there is none.
 */
TVX_ENGINE_API void* tvx_view_get_native_window(TvxView* view);

/*
 * Offers a top-level window message to the view controller before the host handles it. Returns 1 and
 * stores the message's result in *result when the engine handled it (the host then does nothing else),
 * 0 when the host should handle it. On Linux the "message" is a Qt event of the host's top-level
 * QWindow: `message` is its QEvent::Type, `wparam` the QEvent*, `lparam` 0.
 */
TVX_ENGINE_API int tvx_view_controller_handle_top_level_message(TvxViewController* controller, void* window,
                                                                uint32_t message, uintptr_t wparam,
                                                                intptr_t lparam, intptr_t* result);

/* ---- Engine ---------------------------------------------------------------------------------- */

/* Reloads the system fonts (the host calls it on WM_FONTCHANGE). */
TVX_ENGINE_API void tvx_engine_reload_system_fonts(TvxEngine* engine);

/* Registrar for a plug-in's registrar name (the same name gives the same registrar); NULL on a NULL engine or
 * name. */
TVX_ENGINE_API TvxPluginRegistrar* tvx_engine_get_registrar_for_plugin(TvxEngine* engine, const char* name);

/* Messenger of a registrar (the engine's own messenger). */
TVX_ENGINE_API TvxMessenger* tvx_plugin_registrar_get_messenger(TvxPluginRegistrar* registrar);

/* The engine's messenger: the one on which the host registers its native channel. */
TVX_ENGINE_API TvxMessenger* tvx_engine_get_messenger(TvxEngine* engine);

/* ---- Native channels ------------------------------------------------------------------------- */

/*
 * Handler of one channel. `call` holds an encoded method call (method name + arguments) that is valid
 * only during the handler. `reply` belongs to the handler from now on: it must answer it at most once
 * with tvx_reply_send and must release it with tvx_reply_release (possibly later, from the message
 * loop). Released without an answer, the reply answers "not implemented".
 */
typedef void (*TvxMethodCallHandler)(const uint8_t* call, size_t call_size, TvxReply* reply, void* user_data);

/*
 * Registers (or with handler NULL removes) the handler for a channel name, replacing an earlier one.
 * Calls on a channel without a handler are answered "not implemented". Calls that cannot be decoded
 * as a method call never reach the handler; the engine answers them with an error itself.
 */
TVX_ENGINE_API void tvx_messenger_set_method_call_handler(TvxMessenger* messenger, const char* channel,
                                                          TvxMethodCallHandler handler, void* user_data);

/*
 * Answers a call with an encoded answer (success envelope, error envelope, or size 0 for not
 * implemented). Returns 1 when this was the call's answer, 0 when the reply had already been answered
 * (the bytes are discarded) or the reply is NULL.
 */
TVX_ENGINE_API int tvx_reply_send(TvxReply* reply, const uint8_t* answer, size_t answer_size);

/* Releases a reply; an unanswered reply answers "not implemented" now. NULL is ignored. */
TVX_ENGINE_API void tvx_reply_release(TvxReply* reply);

/* ---- Process services ------------------------------------------------------------------------ */

/*
 * DPI of a monitor (an HMONITOR on Windows; on Linux NULL or a QScreen*: NULL means the primary
 * screen). 96 when it cannot be read.
 */
TVX_ENGINE_API unsigned int tvx_get_dpi_for_monitor(void* monitor);

/* Re-synchronises the engine's output streams after the host opened or attached a console. */
TVX_ENGINE_API void tvx_resync_output_streams(void);

#if !defined(_WIN32)
/*
 * Linux only. The engine owns the process's Qt application object, the stand-in for the Windows
 * message queue. tvx_platform_initialize creates it from the host's argc/argv (they must outlive it);
 * later calls do nothing. tvx_run_message_loop runs the loop until tvx_quit_message_loop and returns
 * its code. tvx_platform_shutdown destroys the application object (after the view controller).
 */
TVX_ENGINE_API void tvx_platform_initialize(int* argc, char** argv);
TVX_ENGINE_API int tvx_run_message_loop(void);
TVX_ENGINE_API void tvx_quit_message_loop(int exit_code);
TVX_ENGINE_API void tvx_platform_shutdown(void);

/*
 * Linux only. The QEvent type that the host posts to its top-level window when the process is asked
 * to end from outside (SIGTERM, SIGINT, SIGHUP): the stand-in for the WM_ENDSESSION message that
 * Windows sends to every top-level window. The app watches for it and runs its own exit sequence,
 * which ends with the window destroyed. Posted, not sent, so it queues behind the app's start.
 */
#define TVX_LINUX_END_SESSION_EVENT 20061
#endif

#ifdef __cplusplus
}
#endif

#endif /* TAVRIMEX_ENGINE_API_H */
