#pragma once

#include <avahi-common/watch.h>

#include <QSet>

namespace tavrimex {

// Avahi's main-loop interface served by the Qt event loop: file watches become socket
// notifiers and timeouts become precise single-shot timers, so the embedded mDNS stack
// runs on the app's one thread without a poll loop of its own.
//
// Avahi may free a watch or timeout from inside its own callback; the Qt objects behind it
// are therefore deleted later and never touched after a callback returns. The poll must
// outlive every Avahi object created with it.
class AvahiQtPoll {
public:
    AvahiQtPoll();
    ~AvahiQtPoll();

    AvahiQtPoll(const AvahiQtPoll&) = delete;
    AvahiQtPoll& operator=(const AvahiQtPoll&) = delete;

    const AvahiPoll* poll() const { return &m_poll; }

    // Watches and timeouts that Avahi has not freed yet (for tests and diagnostics).
    int liveWatches() const { return static_cast<int>(m_watches.size()); }
    int liveTimeouts() const { return static_cast<int>(m_timeouts.size()); }

private:
    static AvahiWatch* watchNew(const AvahiPoll* api, int fd, AvahiWatchEvent events,
                                AvahiWatchCallback callback, void* userdata);
    static void watchUpdate(AvahiWatch* watch, AvahiWatchEvent events);
    static AvahiWatchEvent watchGetEvents(AvahiWatch* watch);
    static void watchFree(AvahiWatch* watch);
    static AvahiTimeout* timeoutNew(const AvahiPoll* api, const struct timeval* tv,
                                    AvahiTimeoutCallback callback, void* userdata);
    static void timeoutUpdate(AvahiTimeout* timeout, const struct timeval* tv);
    static void timeoutFree(AvahiTimeout* timeout);

    AvahiPoll m_poll{};
    QSet<AvahiWatch*> m_watches;
    QSet<AvahiTimeout*> m_timeouts;
};

} // namespace tavrimex
