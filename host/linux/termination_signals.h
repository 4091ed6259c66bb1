#pragma once

#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace tavrimex::host {

// How long the app gets to end itself after the first signal: its exit sequence is bounded well
// below this (400 ms of clean-ups, then the store flush).
inline constexpr std::chrono::milliseconds kAppEndGrace{4000};
// Exit codes of the two forced ends: a second signal is the user insisting, so the process ends
// as asked; an app that let the grace time pass without ending is a fault and says so.
inline constexpr int kInsistedExitCode = 0;
inline constexpr int kOverdueExitCode = 1;
// A further signal while the loop has not even taken the last one: the loop is stuck, and the
// handler ends the process itself.
inline constexpr int kStuckExitCode = 2;

// Turns SIGTERM, SIGINT and SIGHUP into calls on the event loop (through a self-pipe, as only
// async-signal-safe work may run in the handler itself). The first asks the app to end, which it
// does through its own exit sequence, as for the system's end-of-session message on Windows. A
// second signal, or the app not ending within the grace time, ends the process anyway. One
// instance per process.
class TerminationSignals {
public:
    struct Handlers {
        // The first signal: ask the app to end.
        std::function<void()> askToEnd;
        // Stop waiting: end the loop with this code.
        std::function<void(int exitCode)> endNow;
    };

    explicit TerminationSignals(Handlers handlers, std::chrono::milliseconds grace = kAppEndGrace);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Signals taken from the pipe so far.
    int received() const { return m_received; }

private:
    void onReadable();
    void endNow(int exitCode);

    Handlers m_handlers;
    std::chrono::milliseconds m_grace;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_graceTimer;
    int m_received = 0;
    bool m_ended = false;
};

} // namespace tavrimex::host
