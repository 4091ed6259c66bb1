/*
 * Checks that a display can be switched off and on through DPMS, and that a desktop without such
 * control gets a clear refusal. Most X11 tests connect X11DpmsDisplayPower to an in-process fake
 * server over a socket pair, then compare the answer the caller got with the state the server
 * ended in. After the set-up, client and fake server share the test's thread, so neither moves on
 * unless the event loop runs; call() runs it until the answer or a time limit. One test repeats
 * the check against a real Xvfb, and the last ones cover the choice of control by platform name.
 */
#include "display_power.h"
#include "logind_power_backend.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryFile>
#include <QThread>

#include <gtest/gtest.h>

#include <xcb/dpms.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <thread>
#include <vector>

using namespace tavrimex::host;
using namespace std::chrono_literals;

namespace {

// An X server of this machine with display power control: Xvfb has no DPMS, so this one stands
// in for a real display's server. It speaks the X11 wire protocol on one end of a socket pair,
// as far as the DPMS calls need it: the connection set-up, QueryExtension, GetInputFocus,
// ForceScreenSaver and the DPMS requests, with the server's rule that a level can only be forced
// while DPMS is enabled.
class FakeDpmsServer {
public:
    // Each flag set to false opens one path: no extension in QueryExtension, a "no" from Capable,
    // BadMatch on ForceLevel, or silence. dpmsEnabled is only the starting value, since Enable and
    // Disable requests change it later.
    struct Options {
        bool hasDpms = true;
        bool capable = true;
        bool dpmsEnabled = true;
        bool answers = true; // false: reads requests and never replies
    };

    explicit FakeDpmsServer(Options options) : m_options(options) {}
    ~FakeDpmsServer() { closeServerEnd(); }

    // A client connection for the code under test. xcb_connect_to_fd waits for the set-up reply,
    // so a helper thread answers the set-up request meanwhile; every later request is answered
    // on the event loop.
    xcb_connection_t* connect() {
        // A new connection replaces the old one, so there is one client at a time. The display
        // level, the DPMS state and the counters carry over, as the tests read them after a
        // reconnect.
        closeServerEnd();
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
            return nullptr;
        }
        m_fd = fds[0];
        // X11 numbers requests per connection, starting at 1 after the set-up, which is not
        // counted. A number or half a request left from the previous client would make the new
        // one's replies mismatch.
        m_sequence = 0;
        m_in.clear();
        // The thread gets its own copy of the descriptor and touches no member, so it needs no
        // lock.
        std::thread setup([fd = m_fd] {
            // No authorisation is sent: the request is its 12-byte header alone.
            std::uint8_t request[12];
            std::size_t got = 0;
            // A stream socket may hand over fewer bytes than asked for, so the header is gathered
            // until all 12 bytes are in.
            while (got < sizeof request) {
                const ssize_t n = ::read(fd, request + got, sizeof request - got);
                if (n <= 0) {
                    return;
                }
                got += static_cast<std::size_t>(n);
            }
            const std::vector<std::uint8_t> reply = setupReply();
            [[maybe_unused]] const ssize_t sent = ::write(fd, reply.data(), reply.size());
        });
        xcb_connection_t* connection = xcb_connect_to_fd(fds[1], nullptr);
        // Joining before the notifier exists leaves one reader on the socket at a time: the helper
        // takes exactly the set-up request, and readRequests() sees only what follows.
        setup.join();
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { readRequests(); });
        ++m_connections;
        return connection;
    }

    void closeServerEnd() {
        m_notifier.reset();
        if (m_fd >= 0) {
            ::close(m_fd);
            // The -1 marks the end as closed, so a repeated call, such as the destructor's after a
            // test closed it by hand, does not close a descriptor number that has since been
            // reused.
            m_fd = -1;
        }
    }

    bool enabled() const { return m_options.dpmsEnabled; }
    // The last level forced successfully. A refused ForceLevel leaves it alone, and so do Enable
    // and Disable.
    int level() const { return m_level; }
    int screenSaverResets() const { return m_resets; }
    int connections() const { return m_connections; }

private:
    // Core X11 requests have major opcodes below 128 and extensions those from 128 up. The client
    // learns this one from the QueryExtension reply, so handle() and that reply must agree on it.
    static constexpr std::uint8_t kDpmsOpcode = 130;

    // Values go out in this machine's byte order, which xcb also announces and uses at its end of
    // the socket. Copying bytes avoids an unaligned store into the buffer.
    static void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
        std::memcpy(out.data() + at, &v, 2);
    }
    static void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
        std::memcpy(out.data() + at, &v, 4);
    }

    // The reply is an 8-byte prefix, a 32-byte fixed part and the 4-byte vendor name, 44 bytes in
    // all. The length field counts what follows the prefix: 36 bytes, so 9 units. A larger count
    // would leave xcb waiting for bytes that never come.
    static std::vector<std::uint8_t> setupReply() {
        // Success, protocol 11.0; vendor "fake", no pixmap formats, no screens.
        std::vector<std::uint8_t> out(8 + 32 + 4, 0);
        out[0] = 1;
        put16(out, 2, 11);
        put16(out, 6, 9); // additional data in 4-byte units
        // The base and mask for the client's resource ids; they must share no bits, because an id
        // is the base combined with bits from the mask.
        put32(out, 8 + 4, 0x00200000);
        put32(out, 8 + 8, 0x001fffff);
        put16(out, 8 + 16, 4);      // vendor length
        put16(out, 8 + 18, 0xffff); // maximum request length
        // The lowest and highest keycode; 8 is the smallest the protocol allows.
        out[8 + 26] = 8;
        out[8 + 27] = 255;
        std::memcpy(out.data() + 40, "fake", 4);
        return out;
    }

    // The smallest X11 reply is 32 bytes, with 1 in the first byte and zero extra length. The
    // sequence number lets xcb match it to the waiting request, so it must be built while that
    // request is being handled.
    std::vector<std::uint8_t> reply(std::uint8_t data = 0) const {
        std::vector<std::uint8_t> out(32, 0);
        out[0] = 1;
        out[1] = data;
        put16(out, 2, m_sequence);
        return out;
    }

    void send(const std::vector<std::uint8_t>& bytes) {
        // A silent server still reads and carries out requests; only the writing is skipped. A
        // failed write means the client has gone, and is treated like an end of stream.
        if (m_options.answers && ::write(m_fd, bytes.data(), bytes.size()) < 0) {
            closeServerEnd();
        }
    }

    void sendError(std::uint8_t code, std::uint8_t major, std::uint8_t minor) {
        // The first byte stays 0, which is what tells an error from a reply. The sequence number
        // names the request that failed, even one that has no reply of its own.
        std::vector<std::uint8_t> out(32, 0);
        out[1] = code;
        put16(out, 2, m_sequence);
        put16(out, 8, minor);
        out[10] = major;
        send(out);
    }

    void readRequests() {
        std::uint8_t buffer[4096];
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got <= 0) {
            closeServerEnd();
            return;
        }
        // One read may bring several requests or part of one, so bytes are collected here and cut
        // into requests by their own length field.
        m_in.insert(m_in.end(), buffer, buffer + got);
        while (m_in.size() >= 4) {
            std::uint16_t units = 0;
            std::memcpy(&units, m_in.data() + 2, 2);
            // The length counts 4-byte units and includes the header: a ForceLevel request carries
            // 2, so 8 bytes are taken off the front.
            const std::size_t size = std::size_t(units) * 4;
            // An incomplete request stays in m_in for the next read. A size below 4 can only come
            // from a length of zero, which would pass an empty request to handle().
            if (size < 4 || m_in.size() < size) {
                return;
            }
            const std::vector<std::uint8_t> request(m_in.begin(),
                                                    m_in.begin() + static_cast<std::ptrdiff_t>(size));
            m_in.erase(m_in.begin(), m_in.begin() + static_cast<std::ptrdiff_t>(size));
            // Counted before handling, because replies and errors carry this number, and counted
            // for requests without a reply too, since xcb numbers those as well.
            ++m_sequence;
            handle(request);
        }
    }

    void handle(const std::vector<std::uint8_t>& request) {
        const std::uint8_t opcode = request[0];
        if (opcode == 98) { // QueryExtension
            std::uint16_t length = 0;
            std::memcpy(&length, request.data() + 4, 2);
            const std::string name(reinterpret_cast<const char*>(request.data()) + 8, length);
            auto out = reply();
            // Without a match byte 8 stays 0, which means the extension is not present; a reply is
            // sent either way, as the client waits for one.
            if (name == "DPMS" && m_options.hasDpms) {
                out[8] = 1;
                out[9] = kDpmsOpcode;
            }
            send(out);
        } else if (opcode == 43) { // GetInputFocus
            // xcb sends this request on its own as a round trip, to learn whether earlier requests
            // without a reply failed. Leaving it unanswered would stall such checks.
            send(reply());
        } else if (opcode == 115) { // ForceScreenSaver
            if (request[1] == XCB_SCREEN_SAVER_RESET) {
                ++m_resets;
            }
        } else if (opcode == kDpmsOpcode) {
            handleDpms(request);
        }
    }

    void handleDpms(const std::vector<std::uint8_t>& request) {
        const std::uint8_t minor = request[1];
        // Byte 1 of an extension request selects the operation. Enable, Disable and a successful
        // ForceLevel have no reply in the protocol, so those cases only change state.
        switch (minor) {
        case 1: { // Capable
            auto out = reply();
            out[8] = m_options.capable ? 1 : 0;
            send(out);
            break;
        }
        case 4: // Enable
            m_options.dpmsEnabled = true;
            break;
        case 5: // Disable
            m_options.dpmsEnabled = false;
            break;
        case 6: { // ForceLevel
            if (!m_options.dpmsEnabled) {
                sendError(8, kDpmsOpcode, minor); // BadMatch
                break;
            }
            std::uint16_t level = 0;
            std::memcpy(&level, request.data() + 4, 2);
            m_level = level;
            break;
        }
        case 7: { // Info
            auto out = reply();
            put16(out, 8, static_cast<std::uint16_t>(m_level));
            out[10] = m_options.dpmsEnabled ? 1 : 0;
            send(out);
            break;
        }
        default:
            sendError(1, kDpmsOpcode, minor); // BadRequest
        }
    }

    Options m_options;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::uint16_t m_sequence = 0;
    std::vector<std::uint8_t> m_in;
    int m_level = XCB_DPMS_DPMS_MODE_ON;
    int m_resets = 0;
    int m_connections = 0;
};

// Runs the loop until the call has answered (bounded).
ApiResult call(DisplayPower& power, bool on, std::chrono::milliseconds limit = 5s) {
    std::optional<ApiResult> result;
    power.setDisplayPower(on, [&](ApiResult r) { result = std::move(r); });
    const QDeadlineTimer deadline(limit);
    while (!result && !deadline.hasExpired()) {
        // Handles both the fake server's socket and whatever the code under test waits for. The 20
        // ms bound brings control back to check the deadline.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // A missing answer becomes a failed result, so the test reports it instead of hanging.
    return result.value_or(ApiResult::failure("test", "no answer within the limit"));
}

X11DpmsDisplayPower::Connect connectTo(FakeDpmsServer& server) {
    // The server is held by reference and must outlive the display power object; the tests declare
    // it first, so it is destroyed last. Each run of the function opens a new connection, which
    // connections() counts.
    return [&server] { return server.connect(); };
}

} // namespace

TEST(X11DisplayPower, SwitchesTheDisplayOffAndOnThroughDpms) {
    FakeDpmsServer server({});
    X11DpmsDisplayPower power(connectTo(server));
    const ApiResult off = call(power, false);
    EXPECT_TRUE(off.ok) << off.detail;
    EXPECT_EQ(server.level(), XCB_DPMS_DPMS_MODE_OFF);
    const ApiResult on = call(power, true);
    EXPECT_TRUE(on.ok) << on.detail;
    EXPECT_EQ(server.level(), XCB_DPMS_DPMS_MODE_ON);
    // Waking counts as input, so the idle timer does not blank the display again at once.
    EXPECT_EQ(server.screenSaverResets(), 1);
    EXPECT_EQ(server.connections(), 1) << "one connection serves every call";
}

TEST(X11DisplayPower, EnablesDisabledDpmsToSwitchOffAndLeavesItForOn) {
    FakeDpmsServer server({.dpmsEnabled = false});
    X11DpmsDisplayPower power(connectTo(server));
    // DPMS disabled: the display is on already; forcing a level would be refused.
    EXPECT_TRUE(call(power, true).ok);
    // Switching on must not enable DPMS as a side effect; waking is done by the screen saver reset
    // alone.
    EXPECT_FALSE(server.enabled());
    EXPECT_EQ(server.screenSaverResets(), 1);
    EXPECT_TRUE(call(power, false).ok);
    // ForceLevel is refused while DPMS is disabled, so reaching the off level proves that Enable
    // was sent first.
    EXPECT_TRUE(server.enabled());
    EXPECT_EQ(server.level(), XCB_DPMS_DPMS_MODE_OFF);
}

TEST(X11DisplayPower, CallsMadeTogetherRunInOrderAndEachAnswersOnce) {
    FakeDpmsServer server({});
    X11DpmsDisplayPower power(connectTo(server));
    std::vector<std::pair<bool, bool>> answers; // (on, ok) in answer order
    // The loop does not run between these calls, so the fake server cannot answer one before the
    // next is made. The final level is off only if the third request took effect after the second.
    for (const bool on : {false, true, false}) {
        power.setDisplayPower(on, [&answers, on](ApiResult r) { answers.emplace_back(on, r.ok); });
    }
    const QDeadlineTimer deadline(5s);
    while (answers.size() < 3 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(answers, (std::vector<std::pair<bool, bool>>{{false, true}, {true, true}, {false, true}}));
    EXPECT_EQ(server.level(), XCB_DPMS_DPMS_MODE_OFF);
}

TEST(X11DisplayPower, SaysWhyWhenTheServerCannot) {
    struct Case {
        const char* name;
        FakeDpmsServer::Options options;
        const char* detail;
    };
    const std::vector<Case> cases = {
        {"no DPMS extension", {.hasDpms = false}, "no DPMS extension"},
        {"display not DPMS capable", {.capable = false}, "does not support DPMS"},
        {"server never answers", {.answers = false}, "did not answer"},
    };
    for (const auto& c : cases) {
        FakeDpmsServer server(c.options);
        // The 300 ms limit is well below the 5 s of call(), so the silent server's failure text
        // comes from the class under test and not from the helper's fallback.
        X11DpmsDisplayPower power(connectTo(server), 300ms);
        const ApiResult result = call(power, false);
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_EQ(result.apiName, "SetDisplayPower") << c.name;
        EXPECT_NE(result.detail.find(c.detail), std::string::npos) << c.name << ": " << result.detail;
        // The silent server would still have carried out a ForceLevel, so an unchanged level shows
        // that none was sent without the earlier answers.
        EXPECT_EQ(server.level(), XCB_DPMS_DPMS_MODE_ON) << c.name;
    }
}

TEST(X11DisplayPower, ReconnectsAfterTheServerWentAway) {
    // A write to the closed socket must fail, not end the test process.
    ::signal(SIGPIPE, SIG_IGN);
    FakeDpmsServer server({});
    X11DpmsDisplayPower power(connectTo(server));
    EXPECT_TRUE(call(power, false).ok);
    server.closeServerEnd(); // the X server restarted
    const ApiResult lost = call(power, true);
    // The call right after the loss may fail, or may already reconnect and succeed, depending on
    // when the closed socket is noticed. Both are accepted, but a failure must name the cause.
    if (!lost.ok) {
        EXPECT_NE(lost.detail.find("lost"), std::string::npos) << lost.detail;
    }
    EXPECT_TRUE(call(power, true).ok);
    // Two connections in either case: the loss costs exactly one reconnect.
    EXPECT_EQ(server.connections(), 2);
    EXPECT_EQ(server.level(), XCB_DPMS_DPMS_MODE_ON);
}

TEST(X11DisplayPower, NoDisplayToConnectTo) {
    // xcb_connect does not return null for a bad display name but a connection in an error state,
    // so this covers the check for that state.
    X11DpmsDisplayPower power([] { return xcb_connect(":tvx-none", nullptr); });
    const ApiResult result = call(power, false);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.detail, "cannot connect to the X display");
}

// A real X server: Xvfb, started on a display number it picks. It has no DPMS, which is exactly
// what a user of such a server must be told; should a later Xvfb gain DPMS, the switch must work.
TEST(X11DisplayPower, RealXvfbAnswersForItself) {
    QTemporaryFile displayFile;
    ASSERT_TRUE(displayFile.open());
    QProcess xvfb;
    xvfb.setProgram(QStringLiteral("Xvfb"));
    xvfb.setArguments({QStringLiteral("-displayfd"), QString::number(displayFile.handle()),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("640x480x24")});
    xvfb.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The modifier runs in the child just before Xvfb starts. Clearing close-on-exec there keeps
    // the descriptor open under the number given to -displayfd, without changing the flag in the
    // test process.
    xvfb.setChildProcessModifier([fd = displayFile.handle()] {
        const int flags = ::fcntl(fd, F_GETFD);
        ::fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC);
    });
    xvfb.start();
    if (!xvfb.waitForStarted(5000)) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    QByteArray number;
    const QDeadlineTimer deadline(10s);
    // The newline shows the number is complete; without it, a read in the middle of a write could
    // take "9" for "99". Each round opens the file anew, so it reads from the start and does not
    // move the offset shared with Xvfb.
    while (!number.endsWith('\n') && !deadline.hasExpired()) {
        QFile reader(displayFile.fileName());
        if (reader.open(QIODevice::ReadOnly)) {
            number = reader.readAll();
        }
        QThread::msleep(20);
    }
    ASSERT_TRUE(number.endsWith('\n')) << "Xvfb did not report its display";
    const std::string display = ":" + number.trimmed().toStdString();

    // A second connection, independent of the class under test, finds out what this server offers
    // and later reads the display level.
    xcb_connection_t* probe = xcb_connect(display.c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(probe));
    // This reply belongs to the connection's cache and must not be freed, unlike the DPMS info
    // reply below, which the caller owns.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(probe, &xcb_dpms_id);
    const bool hasDpms = extension && extension->present;

    X11DpmsDisplayPower power([display] { return xcb_connect(display.c_str(), nullptr); });
    const ApiResult off = call(power, false);
    if (hasDpms) {
        EXPECT_TRUE(off.ok) << off.detail;
        std::unique_ptr<xcb_dpms_info_reply_t, decltype(&std::free)> info(
            xcb_dpms_info_reply(probe, xcb_dpms_info(probe), nullptr), &std::free);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->power_level, XCB_DPMS_DPMS_MODE_OFF);
        EXPECT_TRUE(call(power, true).ok);
    } else {
        EXPECT_FALSE(off.ok);
        EXPECT_EQ(off.detail, "the X server has no display power control (no DPMS extension)");
    }
    xcb_disconnect(probe);
    xvfb.terminate();
    xvfb.waitForFinished(5000);
}

TEST(DisplayPowerChoice, EachDesktopGetsItsControlOrAClearNo) {
    struct Case {
        const char* platform;
        bool x11;
    };
    for (const Case c : {Case{"xcb", true}, Case{"wayland", false}, Case{"offscreen", false}}) {
        auto power = createDisplayPower(QString::fromLatin1(c.platform));
        EXPECT_EQ(dynamic_cast<X11DpmsDisplayPower*>(power.get()) != nullptr, c.x11) << c.platform;
        // Only the unsupported choices are called; the X11 one is checked by its type alone.
        if (!c.x11) {
            const ApiResult result = call(*power, false);
            EXPECT_FALSE(result.ok);
            EXPECT_EQ(result.apiName, "SetDisplayPower");
            EXPECT_NE(result.detail.find("not supported on this desktop"), std::string::npos)
                << result.detail;
        }
    }
    EXPECT_EQ(displayPowerUnsupportedDetail(QStringLiteral("wayland")),
              "display power control is not supported on this desktop (Wayland)");
}

// Fault: the host's power backend answered every display call with a bare failure. It now asks the
// desktop's control; this test process has no window system at all, and hears so.
TEST(DisplayPowerChoice, TheHostsBackendAsksTheDesktop) {
    LogindPowerBackend backend;
    std::optional<ApiResult> result;
    backend.setDisplayPower(false, [&](ApiResult r) { result = std::move(r); });
    // No event loop runs after the call, so the refusal has to arrive before setDisplayPower
    // returns.
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->ok);
    // The whole text is compared: no desktop name in brackets follows here, unlike the Wayland
    // message above.
    EXPECT_EQ(result->detail, "display power control is not supported on this desktop");
}
