#pragma once

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <vector>

namespace tavrimex {

class WindowPort;

inline constexpr std::chrono::milliseconds kExitCleanupLimit{400};
// The store flush waits until this long after the sequence began, and at least kExitFlushFloor,
// so the clean-ups' own writes (the keep-awake entry) get their chance even after a clean-up
// that hung; a healthy disk takes a few milliseconds. The deadline leaves the window's and the
// process's own end room within the 400 ms. The store writes on a thread of its own, so these
// limits hold whatever the disk does; a write the disk has not finished by then ends with the
// process, and the file stays the last whole one.
inline constexpr std::chrono::milliseconds kExitFlushDeadline{250};
inline constexpr std::chrono::milliseconds kExitFlushFloor{100};

// The one way the app ends itself. Runs once per process: a second call returns at once.
class ExitSequence {
public:
    struct Deps {
        WindowPort* window = nullptr;
        // Run side by side, bounded together by 400 ms: stop keep-awake (recorded as
        // "app-exit"), remove the tray icon, send the exit announcement.
        std::vector<std::function<QCoro::Task<>()>> cleanups;
        // Waits for queued store writes (the keep-awake history entry, window bounds,
        // settings), so nothing the user did is lost with the process; bounded as said above.
        std::function<QCoro::Task<>()> flushStore;
        // Ends the process when the window cannot be destroyed.
        std::function<void(int)> terminateProcess;
    };

    explicit ExitSequence(Deps deps) : m_deps(std::move(deps)) {}

    QCoro::Task<> exitApp(bool alreadyHidden = false);
    bool hasStarted() const { return m_started; }

private:
    Deps m_deps;
    bool m_started = false;
};

} // namespace tavrimex
