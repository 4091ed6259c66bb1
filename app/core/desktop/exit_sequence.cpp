/*
 * Ends the app in a fixed order: hide the window, run the clean-ups side by side, flush the store,
 * then destroy the window. The process is terminated directly only when there is no window or
 * destroying it throws. A clean-up that fails or overruns is logged and the later steps still run.
 */
#include "core/desktop/exit_sequence.h"

#include "core/async/wait_all.h"
#include "core/desktop/window_port.h"
#include "core/logging.h"

#include <QElapsedTimer>

#include <algorithm>

namespace tavrimex {

QCoro::Task<> ExitSequence::exitApp(bool alreadyHidden) {
    if (m_started) {
        co_return;
    }
    // Set before the first co_await, so a call made during the waits returns at once, without
    // waiting for this run.
    m_started = true;
    QElapsedTimer elapsed;
    elapsed.start();
    // Copy what the rest needs: the owner may be torn down while we wait.
    Deps deps = m_deps;

    if (!alreadyHidden && deps.window) {
        try {
            deps.window->hide();
        } catch (const std::exception& e) {
            qCWarning(lcTrayHelper).noquote() << withError(
                QStringLiteral("Failed to hide window while exiting"), QString::fromUtf8(e.what()));
        }
    }

    std::vector<QCoro::Task<>> cleanups;
    for (const auto& cleanup : deps.cleanups) {
        // The function is a parameter, not a capture: the coroutine frame keeps its own copy,
        // while captures would die with this temporary lambda.
        cleanups.push_back(
            [](std::function<QCoro::Task<>()> run) -> QCoro::Task<> { co_await run(); }(cleanup));
    }
    const bool cleanedUp = co_await waitAllWithTimeout(std::move(cleanups), kExitCleanupLimit);
    if (!cleanedUp) {
        qCWarning(lcTrayHelper) << "Exit cleanup did not complete";
    }

    if (deps.flushStore) {
        std::vector<QCoro::Task<>> flush;
        flush.push_back(deps.flushStore());
        // Clean-ups that took 30 ms leave 220 ms here; after 400 ms the difference is -150, so the
        // floor gives 100 ms.
        const auto limit =
            std::max(kExitFlushDeadline - std::chrono::milliseconds(elapsed.elapsed()), kExitFlushFloor);
        const bool flushed = co_await waitAllWithTimeout(std::move(flush), limit);
        if (!flushed) {
            qCWarning(lcTrayHelper) << "Pending settings writes did not complete before exit";
        }
    }

    if (deps.window) {
        try {
            deps.window->setPreventClose(false);
            deps.window->destroy();
            co_return;
        } catch (const std::exception& e) {
            qCWarning(lcTrayHelper).noquote() << withError(
                QStringLiteral("Failed to destroy window while exiting"), QString::fromUtf8(e.what()));
        }
    }
    if (deps.terminateProcess) {
        deps.terminateProcess(0);
    }
}

} // namespace tavrimex
