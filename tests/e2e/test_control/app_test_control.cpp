/*
 * Turns bytes arriving on standard input into handler calls on the event loop. The notifier
 * triggers onReadable, which reads one chunk into m_pending and hands over the complete lines; an
 * unfinished line waits there for the next chunk.
 */
#include "app_test_control.h"

#include <QSocketNotifier>

#include <unistd.h>

namespace tavrimex {

namespace {

// One command line is short; anything longer is not from the test driver.
constexpr qsizetype kMaxPendingBytes = 4096;

} // namespace

AppTestControl::AppTestControl(Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)),
      m_notifier(std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read)) {
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &AppTestControl::onReadable);
}

AppTestControl::~AppTestControl() = default;

bool AppTestControl::enabledByEnvironment() {
    return qEnvironmentVariable("TAVRIMEX_TEST_CONTROL") == QLatin1String("1");
}

void AppTestControl::onReadable() {
    char buffer[512];
    // One read per activation: input is known to be waiting now, while a second read could block
    // the event loop. The notifier fires again if bytes are left.
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
        m_notifier->setEnabled(false); // end of input: nothing more will come
        return;
    }
    m_pending.append(buffer, n);
    qsizetype end = 0;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_pending.left(end)).trimmed();
        m_pending.remove(0, end + 1);
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        // "pair-answer yes" becomes "pair-answer" and "yes"; a line without a blank gives an empty
        // argument.
        m_handler(blank < 0 ? line : line.left(blank), blank < 0 ? QString() : line.mid(blank + 1));
    }
    if (m_pending.size() > kMaxPendingBytes) {
        m_pending.clear();
    }
}

} // namespace tavrimex
