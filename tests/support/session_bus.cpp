/*
 * Runs a private dbus-daemon as a child process and opens named connections to the address it
 * prints. start() has to succeed before connect() is used, because the address is empty until
 * then.
 */
#include "session_bus.h"

#include "async_test.h"

namespace tavrimex::test {

SessionBus::~SessionBus() {
    // Qt keeps named connections in a process-wide table, so each name is released here before the
    // daemon is killed.
    for (const QString& name : m_connections) {
        QDBusConnection::disconnectFromBus(name);
    }
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
}

bool SessionBus::start() {
    m_daemon.setProgram(QStringLiteral("dbus-daemon"));
    m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                           QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    // It warns that it cannot raise its descriptor limit when not run as a system service.
    m_daemon.setStandardErrorFile(QProcess::nullDevice());
    m_daemon.start();
    if (!m_daemon.waitForStarted(5000)) {
        m_error = QStringLiteral("dbus-daemon did not start: ") + m_daemon.errorString();
        return false;
    }
    // An early exit of the daemon also ends the wait, so a line must be confirmed separately
    // before it is read as the address.
    if (!runLoopUntil([this] { return m_daemon.canReadLine() || m_daemon.state() == QProcess::NotRunning; },
                      10s) ||
        !m_daemon.canReadLine()) {
        m_error = QStringLiteral("dbus-daemon gave no address");
        return false;
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    return !m_address.isEmpty();
}

QDBusConnection SessionBus::connect(const QString& name) {
    m_connections.push_back(name);
    return QDBusConnection::connectToBus(m_address, name);
}

} // namespace tavrimex::test
