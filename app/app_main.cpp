// Entry point of the app library: the engine calls it with its function table and the command line
// without the program name, on the event loop's thread, before the loop runs.
#include "tavrimex/app_api.h"

#include "host_channel.h"
#include "logging.h"

#include <QStringList>

#include <exception>
#include <memory>

namespace {

using namespace tavrimex;

// What the app holds while it runs; released by the engine's shutdown call.
struct RunningApp {
    QStringList arguments;
    HostChannel hostChannel;
};

std::unique_ptr<RunningApp> g_app;

} // namespace

extern "C" TVX_APP_EXPORT int tavrimex_app_main(const TvxAppEngineApi* api, const char* const* arguments,
                                                size_t argumentCount) {
    // Nothing may unwind into the engine's C code.
    try {
        if (!api || api->version != TVX_APP_API_VERSION || api->size < sizeof(TvxAppEngineApi)) {
            return 2;
        }
        QStringList args;
        for (size_t i = 0; i < argumentCount; ++i) {
            args.push_back(QString::fromUtf8(arguments[i]));
        }
        installConsoleLogging(isVerboseArgument(args));
        g_app = std::make_unique<RunningApp>(RunningApp{args, HostChannel(api)});
        qCInfo(lcInit).noquote() << "Tavrimex app started with arguments:" << logSafe(args.join(QLatin1Char(' ')));
        qCDebug(lcInit) << "Host channel:" << g_app->hostChannel.channel();
        // The app's start-up comes later; until then it lives on the loop until the window closes.
        return 0;
    } catch (const std::exception&) {
        return 1;
    }
}

extern "C" TVX_APP_EXPORT void tavrimex_app_shutdown() {
    if (g_app) {
        qCInfo(lcInit) << "Tavrimex app shutting down";
        g_app.reset();
    }
}
