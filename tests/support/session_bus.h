#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>

namespace tavrimex::test {

// A message bus of the test's own: dbus-daemon with the session configuration, on a socket of
// its own, ended when this object goes. Tests connect to it by name instead of touching the
// process's session or system bus, so what they register there reaches nobody else.
class SessionBus {
public:
    SessionBus() = default;
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // Starts the daemon and waits (bounded) for its address; false with error() when it fails.
    bool start();
    QString address() const { return m_address; }
    QString error() const { return m_error; }

    // A new connection to this bus under the given connection name (unique per process).
    QDBusConnection connect(const QString& name);

private:
    QProcess m_daemon;
    QString m_address;
    QString m_error;
    QStringList m_connections;
};

} // namespace tavrimex::test
