// `tavrimex` on Linux: the stand-in host. Same start-up order as the Windows host: console, engine
// project from "data", arguments, the hidden window with the engine and the native channel, then the
// message loop (here the Qt event loop, which the engine owns) until the window is destroyed.
#include "engine_project.h"
#include "host_window.h"
#include "power_backend.h"
#include "termination_signals.h"

#include "tavrimex/engine_api.h"

#include <QPoint>
#include <QSize>
#include <QString>

#include <memory>

int main(int argc, char** argv) {
    using namespace tavrimex::host;

    // 1. A Linux process already writes to the terminal it was started from; only the engine's
    //    streams need to follow the C streams.
    tvx_resync_output_streams();
    // 2. The process-wide platform state (Qt's application object; COM's place on Windows). The
    //    arguments are taken first: Qt removes the options it understands from argv.
    const std::vector<std::string> arguments = collectCommandLineArguments(argc, argv);
    tvx_platform_initialize(&argc, argv);

    int exitCode = 0;
    {
        // Installed before the app starts, so a signal during start-up is not lost: it is handled
        // as soon as the loop runs. The first one asks the app to end (it runs its exit sequence
        // and destroys the window, which ends the loop); a second one, or the app not ending in
        // time, destroys the window from here.
        std::unique_ptr<HostWindow> window;
        TerminationSignals::Handlers onSignal;
        onSignal.askToEnd = [&window] {
            if (!window || !window->requestEndSession()) {
                tvx_quit_message_loop(0);
            }
        };
        onSignal.endNow = [&window](int code) {
            if (window) {
                window->destroyTopLevel();
            }
            tvx_quit_message_loop(code);
        };
        TerminationSignals termination(std::move(onSignal));
        // 3, 4. The engine project and its entry-point arguments.
        EngineProject project("data");
        project.setArguments(arguments);
        // 5, 6. The window, hidden, with the engine started in it.
        window = std::make_unique<HostWindow>(std::move(project), createPowerBackend());
        if (!window->createTopLevel(QStringLiteral("Tavrimex"), QPoint(10, 10), QSize(500, 600))) {
            exitCode = 1;
        } else {
            // 7.
            window->setQuitWhenClosed(true);
            // 8. The loop ends when the window is destroyed.
            exitCode = tvx_run_message_loop();
        }
        window.reset();
    }
    // 9.
    tvx_platform_shutdown();
    return exitCode;
}
