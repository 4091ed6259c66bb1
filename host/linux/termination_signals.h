#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace tavrimex::host {

// Turns SIGTERM, SIGINT and SIGHUP into a call on the event loop (through a self-pipe, as only
// async-signal-safe work may run in the handler itself), so "asked to exit" takes the same path as
// closing the window.
class TerminationSignals {
public:
    explicit TerminationSignals(std::function<void()> onSignal);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    std::function<void()> m_onSignal;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace tavrimex::host
