/*
 * Carries termination signals from the signal handler to the event loop through a non-blocking
 * socket pair. The handler writes one byte, the notifier wakes onReadable(), and that either asks
 * the app to end and starts the grace timer, or forces the end. The pair and the unread flag are
 * global because a plain signal handler has no object to work with.
 */
#include "termination_signals.h"

#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavrimex::host {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

int g_pipe[2] = {-1, -1};
// Set by the handler, cleared by the loop once it has drained the pipe.
volatile sig_atomic_t g_unread = 0;

void onTerminationSignal(int) {
    // Only async-signal-safe calls here: write and _exit.
    if (g_unread) {
        _exit(kStuckExitCode);
    }
    // Set before the write: in the other order the loop on another thread could drain the byte and
    // clear the flag first, leaving it set with nothing to read.
    g_unread = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
}

} // namespace

TerminationSignals::TerminationSignals(Handlers handlers, std::chrono::milliseconds grace)
    : m_handlers(std::move(handlers)), m_grace(grace) {
    m_graceTimer.setSingleShot(true);
    QObject::connect(&m_graceTimer, &QTimer::timeout, &m_graceTimer, [this] {
        std::fprintf(stderr, "tavrimex: the app did not end within %lld ms of the request; ending it\n",
                     static_cast<long long>(m_grace.count()));
        std::fflush(stderr);
        endNow(kOverdueExitCode);
    });
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0) {
        return;
    }
    g_unread = 0;
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { onReadable(); });
    // Handlers go in last, once the pair and the notifier exist, so a signal has somewhere to
    // write.
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : kSignals) {
        ::sigaction(sig, &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals() {
    // Default handling comes back before the descriptors close, so a later signal does not write
    // to a closed or reused one.
    for (int sig : kSignals) {
        std::signal(sig, SIG_DFL);
    }
    m_notifier.reset();
    for (int& fd : g_pipe) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
}

void TerminationSignals::onReadable() {
    char buffer[16];
    ssize_t n = 0;
    int count = 0;
    while ((n = ::read(g_pipe[0], buffer, sizeof buffer)) > 0) {
        count += int(n);
    }
    g_unread = 0;
    if (count == 0 || m_ended) {
        return;
    }
    const bool first = m_received == 0;
    m_received += count;
    // A first wake-up with one byte starts the grace time; the next finds m_received at 1 and goes
    // on to the forced end with code 0.
    if (first && count == 1) {
        m_graceTimer.start(m_grace);
        if (m_handlers.askToEnd) {
            m_handlers.askToEnd();
        }
        return;
    }
    endNow(kInsistedExitCode);
}

void TerminationSignals::endNow(int exitCode) {
    if (m_ended) {
        return;
    }
    // Set before the handler runs, so a further signal or a re-entry from the handler cannot run
    // it twice.
    m_ended = true;
    m_graceTimer.stop();
    if (m_handlers.endNow) {
        m_handlers.endNow(exitCode);
    }
}

} // namespace tavrimex::host
