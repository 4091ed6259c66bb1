/*
 * Switches the display on or off through the X server's DPMS extension without blocking the event
 * loop, and answers with a failure on other platforms. Calls queue up and run one at a time
 * through a chain of steps: find the extension, read its state, send the change, check for errors.
 * Each step sends its requests and ends in sync(), whose reply, noticed by poll(), starts the next
 * step. Success, failure and timeout all end in finish(), which answers the front call and
 * schedules the next. The connection is kept between calls and reopened after it is lost.
 */
#include "display_power.h"

#include <QSocketNotifier>

#include <xcb/dpms.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h> // xcb_poll_for_reply

#include <cstdlib>

namespace tavrimex::host {

namespace {

constexpr auto kApiName = "SetDisplayPower";

// xcb allocates replies and errors with malloc, so they must go back through free, not delete.
template <typename T> struct FreeDeleter {
    void operator()(T* p) const { std::free(p); }
};
template <typename T> using XcbPtr = std::unique_ptr<T, FreeDeleter<T>>;

} // namespace

std::string displayPowerUnsupportedDetail(const QString& platformName) {
    if (platformName == QLatin1String("wayland")) {
        // Wayland compositors keep output power to themselves; there is no common protocol for
        // a client to ask for it.
        return "display power control is not supported on this desktop (Wayland)";
    }
    if (platformName.isEmpty()) {
        return "display power control is not supported on this desktop";
    }
    // For example, "offscreen" gives "... on this desktop (offscreen)".
    return "display power control is not supported on this desktop (" + platformName.toStdString() + ")";
}

void UnsupportedDisplayPower::setDisplayPower(bool, Done done) {
    done(ApiResult::failure(kApiName, displayPowerUnsupportedDetail(m_platformName)));
}

X11DpmsDisplayPower::X11DpmsDisplayPower(Connect connectFn, std::chrono::milliseconds timeout)
    : m_connect(connectFn ? std::move(connectFn) : Connect([] { return xcb_connect(nullptr, nullptr); })) {
    // The timer covers one round trip, not the whole call: sync() restarts it, and a full call has
    // three, so it can last almost three times the interval.
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(timeout);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        // Dropping the connection discards any late reply, so the next call starts on a fresh one.
        dropConnection();
        finish(ApiResult::failure(kApiName, "the X server did not answer"));
    });
}

X11DpmsDisplayPower::~X11DpmsDisplayPower() {
    dropConnection();
}

void X11DpmsDisplayPower::setDisplayPower(bool on, Done done) {
    m_calls.push_back({on, std::move(done)});
    // When a call is running, finish() will get to this one. Otherwise it starts now, and `done`
    // may run before this method returns, for instance when the connection fails.
    if (!m_busy) {
        startNext();
    }
}

void X11DpmsDisplayPower::startNext() {
    // The queue can be empty when a scheduled start arrives after its call was already handled.
    if (m_calls.empty()) {
        return;
    }
    m_busy = true;
    if (m_connection && xcb_connection_has_error(m_connection)) {
        dropConnection(); // the server went away since the last call; try it afresh
    }
    if (!m_connection) {
        m_connection = m_connect();
        // xcb_connect reports failure through a connection in the error state rather than null,
        // and that object still has to be disconnected.
        if (!m_connection || xcb_connection_has_error(m_connection)) {
            dropConnection();
            finish(ApiResult::failure(kApiName, "cannot connect to the X display"));
            return;
        }
        m_notifier =
            std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, &X11DpmsDisplayPower::poll);
    }
    askForExtension();
}

void X11DpmsDisplayPower::askForExtension() {
    // Sends the query without waiting; the sync's reply means its answer is in too.
    xcb_prefetch_extension_data(m_connection, &xcb_dpms_id);
    sync(&X11DpmsDisplayPower::askForState);
}

void X11DpmsDisplayPower::askForState() {
    // Served from xcb's cache after the prefetch; without that it would block for the answer. The
    // data belongs to xcb and must not be freed.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(m_connection, &xcb_dpms_id);
    if (!extension || !extension->present) {
        finish(ApiResult::failure(kApiName, "the X server has no display power control (no DPMS extension)"));
        return;
    }
    // Only the sequence numbers are kept; applyLevel() rebuilds the cookies from them. Both
    // requests go out before the sync request, so their replies are in when its reply arrives and
    // reading them does not wait.
    m_capableSequence = xcb_dpms_capable(m_connection).sequence;
    m_infoSequence = xcb_dpms_info(m_connection).sequence;
    sync(&X11DpmsDisplayPower::applyLevel);
}

void X11DpmsDisplayPower::applyLevel() {
    XcbPtr<xcb_dpms_capable_reply_t> capable(
        xcb_dpms_capable_reply(m_connection, xcb_dpms_capable_cookie_t{m_capableSequence}, nullptr));
    XcbPtr<xcb_dpms_info_reply_t> info(
        xcb_dpms_info_reply(m_connection, xcb_dpms_info_cookie_t{m_infoSequence}, nullptr));
    if (!capable || !info) {
        finish(ApiResult::failure(kApiName, "the X server refused the DPMS query"));
        return;
    }
    if (!capable->capable) {
        finish(ApiResult::failure(kApiName, "the display does not support DPMS"));
        return;
    }
    // The call stays at the front of the queue until finish() removes it.
    const bool on = m_calls.front().on;
    // Collects the requests whose errors checkApplied() will look for. With DPMS disabled, "on"
    // sends one request (screen saver reset) and "off" sends two (enable, force off); with it
    // enabled, "on" sends two and "off" one.
    m_checked.clear();
    if (on) {
        // With DPMS disabled the server keeps the display on already, and refuses a forced level.
        if (info->state) {
            m_checked.push_back(xcb_dpms_force_level_checked(m_connection, XCB_DPMS_DPMS_MODE_ON).sequence);
        }
        m_checked.push_back(xcb_force_screen_saver_checked(m_connection, XCB_SCREEN_SAVER_RESET).sequence);
    } else {
        if (!info->state) {
            // Must come before the forced level, which the server refuses while DPMS is disabled.
            m_checked.push_back(xcb_dpms_enable_checked(m_connection).sequence);
        }
        m_checked.push_back(xcb_dpms_force_level_checked(m_connection, XCB_DPMS_DPMS_MODE_OFF).sequence);
    }
    sync(&X11DpmsDisplayPower::checkApplied);
}

void X11DpmsDisplayPower::checkApplied() {
    for (const unsigned int sequence : m_checked) {
        // These requests have no reply, only a possible error. The sync reply proves the server
        // has processed them, so the check returns at once, with null for success.
        XcbPtr<xcb_generic_error_t> error(xcb_request_check(m_connection, xcb_void_cookie_t{sequence}));
        if (error) {
            finish(ApiResult::failure(kApiName, "the X server refused the DPMS request (X error " +
                                                    std::to_string(error->error_code) + ")"));
            return;
        }
    }
    finish(ApiResult::success());
}

void X11DpmsDisplayPower::sync(void (X11DpmsDisplayPower::*then)()) {
    // Used only as a marker: it changes nothing and always gets an answer, and the server handles
    // requests in order, so its reply means everything sent earlier is done.
    m_syncSequence = xcb_get_input_focus(m_connection).sequence;
    m_then = then;
    // xcb buffers requests; without the flush the server might not see them and the step would
    // time out.
    xcb_flush(m_connection);
    m_timeout.start();
    // The answer may already be in xcb's buffer, read there by an earlier call, in which case the
    // socket will not signal it again.
    poll();
}

void X11DpmsDisplayPower::poll() {
    // The socket can signal when no step is waiting.
    if (!m_connection || !m_then) {
        return;
    }
    // Nothing here asks for events; errors of unchecked requests would land there, so drain them.
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        std::free(event);
    }
    if (xcb_connection_has_error(m_connection)) {
        dropConnection();
        finish(ApiResult::failure(kApiName, "the connection to the X server was lost"));
        return;
    }
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    // Zero means the reply is still on its way, and the notifier will call again. Only its arrival
    // matters, so the content is freed unread.
    if (!xcb_poll_for_reply(m_connection, m_syncSequence, &reply, &error)) {
        return;
    }
    std::free(reply);
    std::free(error);
    m_timeout.stop();
    // Cleared before the step runs, because the step may call sync() and set the next one.
    const auto then = m_then;
    m_then = nullptr;
    (this->*then)();
}

void X11DpmsDisplayPower::finish(ApiResult result) {
    m_timeout.stop();
    m_then = nullptr;
    if (m_calls.empty()) {
        m_busy = false;
        return;
    }
    // The call is removed and the state made idle before `done` runs, so `done` may call
    // setDisplayPower() again. If it does while others wait, the oldest starts immediately, and
    // the scheduled turn sees m_busy and leaves it alone.
    Done done = std::move(m_calls.front().done);
    m_calls.pop_front();
    m_busy = false;
    // The next call starts on a later turn of the loop, so that a `done` which calls again does
    // not recurse.
    if (!m_calls.empty()) {
        QTimer::singleShot(0, this, [this] {
            if (!m_busy) {
                startNext();
            }
        });
    }
    done(std::move(result));
}

void X11DpmsDisplayPower::dropConnection() {
    // The notifier goes first, since it watches the descriptor that xcb_disconnect closes.
    m_notifier.reset();
    if (m_connection) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
    }
}

std::unique_ptr<DisplayPower> createDisplayPower(const QString& platformName) {
    if (platformName == QLatin1String("xcb")) {
        return std::make_unique<X11DpmsDisplayPower>();
    }
    return std::make_unique<UnsupportedDisplayPower>(platformName);
}

} // namespace tavrimex::host
