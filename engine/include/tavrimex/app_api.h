/*
 * Interface between the engine and the app library (data/app.so): what the app exports and the table
 * of engine functions the engine hands to its entry point. Plain C; values travel as bytes of the
 * standard method codec, strings as NUL-terminated UTF-8.
 */
#ifndef TAVRIMEX_APP_API_H
#define TAVRIMEX_APP_API_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define TVX_APP_EXPORT __declspec(dllexport)
#else
#define TVX_APP_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define TVX_APP_API_VERSION 1u

/*
 * Receives the answer of one channel call: encoded answer bytes (success envelope, error envelope, or
 * size 0 for not implemented), valid only during the callback. Runs exactly once per call, always
 * later from the event loop, never inside send_channel_call.
 */
typedef void (*TvxAnswerCallback)(const uint8_t* answer, size_t answer_size, void* user_data);

/* Engine functions available to the app. `context` is passed back to every function. */
typedef struct TvxAppEngineApi {
    uint32_t version; /* TVX_APP_API_VERSION */
    uint32_t size;    /* sizeof(TvxAppEngineApi), so later fields can be added */
    void* context;

    /*
     * Sends an encoded method call to the native channel `channel` of the host. `callback` runs exactly
     * once with the answer (not implemented when no handler is registered, or when the engine shuts
     * down before the host answered; the callback then runs during tvx_view_controller_destroy).
     */
    void (*send_channel_call)(void* context, const char* channel, const uint8_t* call, size_t call_size,
                              TvxAnswerCallback callback, void* user_data);

    /* Native window of the engine's view (a QWindow* on Linux, an HWND on Windows), or NULL. */
    void* (*view_window)(void* context);
} TvxAppEngineApi;

/*
 * Entry point exported by the app library as "tavrimex_app_main". It runs on the event loop's thread
 * before the loop delivers anything, sets the app up and returns; the app then lives on the loop.
 * `arguments` is the command line without the program name. Returns 0 on success; any other value
 * makes the engine fail to start. The table stays valid until the shutdown hook returns.
 */
typedef int (*TvxAppMainFunction)(const TvxAppEngineApi* api, const char* const* arguments,
                                  size_t argument_count);
#define TVX_APP_MAIN_SYMBOL "tavrimex_app_main"

/*
 * Optional shutdown hook exported as "tavrimex_app_shutdown": called while the engine shuts down, with
 * the event loop's objects still alive, so the app can release what it holds before it is unloaded.
 */
typedef void (*TvxAppShutdownFunction)(void);
#define TVX_APP_SHUTDOWN_SYMBOL "tavrimex_app_shutdown"

#ifdef __cplusplus
}
#endif

#endif /* TAVRIMEX_APP_API_H */
