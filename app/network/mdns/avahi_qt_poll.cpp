/*
 * Fills an AvahiPoll table with static functions that create, change and free Qt objects on
 * Avahi's behalf. Each watch owns a read and a write notifier, and each timeout owns a timer;
 * their signals lead back into the callback stored beside them. The api's userdata leads the
 * creating functions to the AvahiQtPoll, whose sets hold what is still alive, so the free
 * functions unregister an object and the destructor deletes the rest.
 */
#include "network/mdns/avahi_qt_poll.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/time.h>

#include <memory>

// Avahi declares these types opaque; the poll implementation defines them.
struct AvahiWatch {
    tavrimex::AvahiQtPoll* owner = nullptr;
    int fd = -1;
    AvahiWatchCallback callback = nullptr;
    void* userdata = nullptr;
    // Last event handed to the callback, kept so that watchGetEvents can answer while the callback
    // runs; zero until the first one.
    AvahiWatchEvent happened = static_cast<AvahiWatchEvent>(0);
    // A QSocketNotifier watches for one kind of activity, so reading and writing need one each.
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
};

struct AvahiTimeout {
    tavrimex::AvahiQtPoll* owner = nullptr;
    AvahiTimeoutCallback callback = nullptr;
    void* userdata = nullptr;
    QTimer* timer = nullptr;
};

namespace tavrimex {

namespace {

void retire(QObject* object) {
    if (object) {
        // The sender may still be emitting its signal, so deletion waits for the event loop;
        // disconnecting first keeps a late signal from reaching a lambda whose captured pointer is
        // already freed.
        object->disconnect();
        object->deleteLater();
    }
}

void dispatch(AvahiWatch* watch, AvahiWatchEvent event) {
    watch->happened = event;
    // The callback may free the watch: nothing touches it afterwards.
    watch->callback(watch, watch->fd, event, watch->userdata);
}

// Milliseconds until the absolute time of day, never negative.
int millisecondsUntil(const struct timeval* tv) {
    struct timeval now {};
    gettimeofday(&now, nullptr);
    const long long usec =
        (static_cast<long long>(tv->tv_sec) - now.tv_sec) * 1000000LL + (tv->tv_usec - now.tv_usec);
    if (usec <= 0) {
        return 0;
    }
    // Rounds up so that the timer is not set short of the deadline: 1500 microseconds become (1500
    // + 999) / 1000 = 2 ms, not 1.
    const long long ms = (usec + 999) / 1000;
    return ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms);
}

void arm(AvahiTimeout* timeout, const struct timeval* tv) {
    if (!tv) {
        // A null time disables the timeout but keeps it registered for a later update.
        timeout->timer->stop();
        return;
    }
    timeout->timer->start(millisecondsUntil(tv));
}

} // namespace

AvahiQtPoll::AvahiQtPoll() {
    m_poll.userdata = this;
    m_poll.watch_new = &AvahiQtPoll::watchNew;
    m_poll.watch_update = &AvahiQtPoll::watchUpdate;
    m_poll.watch_get_events = &AvahiQtPoll::watchGetEvents;
    m_poll.watch_free = &AvahiQtPoll::watchFree;
    m_poll.timeout_new = &AvahiQtPoll::timeoutNew;
    m_poll.timeout_update = &AvahiQtPoll::timeoutUpdate;
    m_poll.timeout_free = &AvahiQtPoll::timeoutFree;
}

AvahiQtPoll::~AvahiQtPoll() {
    // Whatever Avahi left behind (it frees its own objects with the server).
    for (auto* watch : std::exchange(m_watches, {})) {
        // Direct deletion, unlike in watchFree, so the poll must not be destroyed from inside one
        // of these callbacks.
        delete watch->read;
        delete watch->write;
        delete watch;
    }
    for (auto* timeout : std::exchange(m_timeouts, {})) {
        delete timeout->timer;
        delete timeout;
    }
}

AvahiWatch* AvahiQtPoll::watchNew(const AvahiPoll* api, int fd, AvahiWatchEvent events,
                                  AvahiWatchCallback callback, void* userdata) {
    auto* owner = static_cast<AvahiQtPoll*>(api->userdata);
    auto* watch = new AvahiWatch;
    watch->owner = owner;
    watch->fd = fd;
    watch->callback = callback;
    watch->userdata = userdata;
    watch->read = new QSocketNotifier(fd, QSocketNotifier::Read);
    watch->write = new QSocketNotifier(fd, QSocketNotifier::Write);
    watch->read->setObjectName(QStringLiteral("avahiRead"));
    watch->write->setObjectName(QStringLiteral("avahiWrite"));
    QObject::connect(watch->read, &QSocketNotifier::activated, [watch] { dispatch(watch, AVAHI_WATCH_IN); });
    QObject::connect(watch->write, &QSocketNotifier::activated,
                     [watch] { dispatch(watch, AVAHI_WATCH_OUT); });
    owner->m_watches.insert(watch);
    // New notifiers start enabled; without this call a writable socket would keep firing even when
    // Avahi asked only for reads.
    watchUpdate(watch, events);
    return watch;
}

void AvahiQtPoll::watchUpdate(AvahiWatch* watch, AvahiWatchEvent events) {
    watch->read->setEnabled((events & AVAHI_WATCH_IN) != 0);
    watch->write->setEnabled((events & AVAHI_WATCH_OUT) != 0);
}

AvahiWatchEvent AvahiQtPoll::watchGetEvents(AvahiWatch* watch) {
    return watch->happened;
}

void AvahiQtPoll::watchFree(AvahiWatch* watch) {
    watch->owner->m_watches.remove(watch);
    watch->read->setEnabled(false);
    watch->write->setEnabled(false);
    retire(watch->read);
    retire(watch->write);
    delete watch;
}

AvahiTimeout* AvahiQtPoll::timeoutNew(const AvahiPoll* api, const struct timeval* tv,
                                      AvahiTimeoutCallback callback, void* userdata) {
    auto* owner = static_cast<AvahiQtPoll*>(api->userdata);
    auto* timeout = new AvahiTimeout;
    timeout->owner = owner;
    timeout->callback = callback;
    timeout->userdata = userdata;
    timeout->timer = new QTimer;
    // Named for the test control's count of what wakes the app.
    timeout->timer->setObjectName(QStringLiteral("avahiTimeout"));
    timeout->timer->setSingleShot(true);
    // Coarse Qt timers may be off by about five percent, which is too loose for protocol
    // deadlines.
    timeout->timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timeout->timer, &QTimer::timeout,
                     [timeout] { timeout->callback(timeout, timeout->userdata); }); // may free it
    owner->m_timeouts.insert(timeout);
    arm(timeout, tv);
    return timeout;
}

void AvahiQtPoll::timeoutUpdate(AvahiTimeout* timeout, const struct timeval* tv) {
    arm(timeout, tv);
}

void AvahiQtPoll::timeoutFree(AvahiTimeout* timeout) {
    timeout->owner->m_timeouts.remove(timeout);
    timeout->timer->stop();
    retire(timeout->timer);
    delete timeout;
}

} // namespace tavrimex
