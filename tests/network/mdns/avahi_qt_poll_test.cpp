/*
 * Drives the AvahiPoll function table handed out by AvahiQtPoll with real pipes and short timers.
 * Each test registers a plain callback with a probe struct as its userdata, runs the event loop
 * for a while and then reads what the probe recorded. The api pointer travels inside the probe,
 * because a callback that captures nothing can reach the table only that way. Watches and timeouts
 * are released through the same table, some of them from inside their own callback.
 */
#include "network/mdns/avahi_qt_poll.h"

#include "async_test.h"

#include <gtest/gtest.h>

#include <sys/time.h>
#include <unistd.h>

using namespace std::chrono_literals;
using tavrimex::AvahiQtPoll;
using tavrimex::test::runLoopFor;
using tavrimex::test::runLoopUntil;

namespace {

struct WatchProbe {
    const AvahiPoll* api = nullptr;
    int calls = 0;
    AvahiWatchEvent seen = static_cast<AvahiWatchEvent>(0);
    AvahiWatchEvent reported = static_cast<AvahiWatchEvent>(0);
    bool freeInCallback = false;
};

struct TimeoutProbe {
    const AvahiPoll* api = nullptr;
    int calls = 0;
};

// Avahi timeouts take an absolute wall-clock time, not a delay, so the offset is added to the
// current time. Microseconds over one second are carried: 990000 plus 20 ms gives 1010000, which
// becomes one more second and 10000 microseconds.
timeval inMilliseconds(int ms) {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    tv.tv_usec += ms * 1000;
    tv.tv_sec += tv.tv_usec / 1000000;
    tv.tv_usec %= 1000000;
    return tv;
}

} // namespace

TEST(AvahiQtPollTest, WatchReportsReadableAndMayBeFreedInsideItsCallback) {
    AvahiQtPoll poll;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    WatchProbe probe{poll.poll()};
    probe.freeInCallback = true;
    AvahiWatch* watch = poll.poll()->watch_new(
        poll.poll(), fds[0], AVAHI_WATCH_IN,
        [](AvahiWatch* w, int fd, AvahiWatchEvent event, void* userdata) {
            auto* p = static_cast<WatchProbe*>(userdata);
            ++p->calls;
            p->seen = event;
            // The watch is queried before the free below, since its pointer must not be used
            // afterwards.
            p->reported = p->api->watch_get_events(w);
            char byte;
            EXPECT_EQ(read(fd, &byte, 1), 1);
            if (p->freeInCallback) {
                p->api->watch_free(w);
            }
        },
        &probe);
    ASSERT_NE(watch, nullptr);
    // The pipe is still empty, so a call in this time would mean that registering alone triggers
    // the callback.
    runLoopFor(20ms);
    EXPECT_EQ(probe.calls, 0);
    ASSERT_EQ(write(fds[1], "xy", 2), 2);
    ASSERT_TRUE(runLoopUntil([&] { return probe.calls > 0; }, 2s));
    EXPECT_EQ(probe.seen, AVAHI_WATCH_IN);
    EXPECT_EQ(probe.reported, AVAHI_WATCH_IN);
    runLoopFor(30ms); // a byte is still readable, but the watch is gone
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(poll.liveWatches(), 0);
    close(fds[0]);
    close(fds[1]);
}

TEST(AvahiQtPollTest, WatchUpdateStopsAndResumesEvents) {
    AvahiQtPoll poll;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    WatchProbe probe{poll.poll()};
    AvahiWatch* watch = poll.poll()->watch_new(
        poll.poll(), fds[0], AVAHI_WATCH_IN,
        [](AvahiWatch*, int fd, AvahiWatchEvent, void* userdata) {
            char byte;
            EXPECT_EQ(read(fd, &byte, 1), 1);
            ++static_cast<WatchProbe*>(userdata)->calls;
        },
        &probe);
    // An empty event mask pauses the watch without freeing it. The byte written next stays in the
    // pipe, so switching the watch on again must report data that arrived during the pause.
    poll.poll()->watch_update(watch, static_cast<AvahiWatchEvent>(0));
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    runLoopFor(30ms);
    EXPECT_EQ(probe.calls, 0);
    poll.poll()->watch_update(watch, AVAHI_WATCH_IN);
    EXPECT_TRUE(runLoopUntil([&] { return probe.calls == 1; }, 2s));
    poll.poll()->watch_free(watch);
    close(fds[0]);
    close(fds[1]);
}

TEST(AvahiQtPollTest, TimeoutsFireAtTheirTimeAndCanBeDisabledOrFreed) {
    AvahiQtPoll poll;
    TimeoutProbe probe{poll.poll()};
    auto callback = [](AvahiTimeout* t, void* userdata) {
        auto* p = static_cast<TimeoutProbe*>(userdata);
        ++p->calls;
        // The call count decides the timeout's life: the first call arms it again, a later one
        // frees it.
        if (p->calls == 1) {
            const timeval again = inMilliseconds(10);
            p->api->timeout_update(t, &again); // re-armed from inside its callback
        } else {
            p->api->timeout_free(t);
        }
    };
    const timeval soon = inMilliseconds(20);
    poll.poll()->timeout_new(poll.poll(), &soon, callback, &probe);
    ASSERT_TRUE(runLoopUntil([&] { return probe.calls == 2; }, 2s));
    EXPECT_EQ(poll.liveTimeouts(), 0);

    TimeoutProbe idle{poll.poll()};
    // A null time creates the timeout disabled. Its callback never runs to free it, so the test
    // does that at the end.
    AvahiTimeout* disabled = poll.poll()->timeout_new(poll.poll(), nullptr, callback, &idle);
    const timeval past = inMilliseconds(-50); // already due: fires at once
    TimeoutProbe due{poll.poll()};
    due.calls = 1; // second call frees it
    poll.poll()->timeout_new(poll.poll(), &past, callback, &due);
    EXPECT_TRUE(runLoopUntil([&] { return due.calls == 2; }, 1s));
    runLoopFor(30ms);
    EXPECT_EQ(idle.calls, 0);
    poll.poll()->timeout_free(disabled);
}
