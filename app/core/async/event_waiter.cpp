/*
 * Latches each notification in a flag, so one that arrives before the wait is kept; the queued
 * call and the timer both end in resume().
 */
#include "core/async/event_waiter.h"

#include <algorithm>
#include <utility>

namespace tavrimex {

EventWaiter::EventWaiter() {
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, &m_context, [this] { resume(true); });
}

void EventWaiter::notify() {
    m_pending = true;
    // Several calls before the loop turns queue a single resume.
    if (m_handle && !m_resumeQueued) {
        m_resumeQueued = true;
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                m_resumeQueued = false;
                resume(false);
            },
            Qt::QueuedConnection);
    }
}

void EventWaiter::resume(bool timedOut) {
    m_timer.stop();
    // Cleared before resuming, since the coroutine may wait again and store a new handle inside
    // resume().
    std::coroutine_handle<> handle = std::exchange(m_handle, {});
    // The timer may have resumed the coroutine before the queued call ran.
    if (!handle) {
        return;
    }
    m_timedOut = timedOut;
    handle.resume();
}

bool EventWaiter::Awaiter::await_ready() const noexcept {
    return waiter.m_pending;
}

void EventWaiter::Awaiter::await_suspend(std::coroutine_handle<> handle) {
    waiter.m_handle = handle;
    waiter.m_timedOut = false;
    if (timeout.count() >= 0) {
        waiter.m_timer.start(timeout);
    }
}

bool EventWaiter::Awaiter::await_resume() noexcept {
    // A notification that came in before the timer's resume wins over the time-out.
    const bool timedOut = waiter.m_timedOut && !waiter.m_pending;
    waiter.m_pending = false;
    waiter.m_timedOut = false;
    return !timedOut;
}

std::chrono::milliseconds remainingFor(const QDeadlineTimer& deadline) {
    if (deadline.isForever()) {
        return std::chrono::milliseconds{-1};
    }
    return std::chrono::milliseconds{std::max<qint64>(0, deadline.remainingTime())};
}

} // namespace tavrimex
