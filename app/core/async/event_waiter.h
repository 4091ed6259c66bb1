#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <coroutine>

namespace tavrimex {

// Lets one coroutine sleep until something happened on a socket or a deadline passed.
// Event sources call notify(); the coroutine resumes from the event loop, never inside a
// socket's own signal, and re-checks the state it waits for.
class EventWaiter {
public:
    EventWaiter();
    EventWaiter(const EventWaiter&) = delete;
    EventWaiter& operator=(const EventWaiter&) = delete;

    void notify();

    struct Awaiter {
        EventWaiter& waiter;
        std::chrono::milliseconds timeout;
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> handle);
        // false when the time-out passed first.
        bool await_resume() noexcept;
    };

    // A negative time-out waits without a timer.
    Awaiter wait(std::chrono::milliseconds timeout) { return Awaiter{*this, timeout}; }

private:
    void resume(bool timedOut);

    QObject m_context;
    QTimer m_timer;
    std::coroutine_handle<> m_handle;
    bool m_pending = false;
    bool m_resumeQueued = false;
    bool m_timedOut = false;
};

// Milliseconds left for an event waiter: -1 for a deadline without timer.
std::chrono::milliseconds remainingFor(const QDeadlineTimer& deadline);

} // namespace tavrimex
