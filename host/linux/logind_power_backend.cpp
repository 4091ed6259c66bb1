/*
 * Carries out power actions by calling logind over the D-Bus system bus, and leaves display power
 * to a separate control. Actions on the machine take one call to the manager; actions on the
 * session first look up its object path and then call that object. Answers arrive later on the
 * event loop, where a watcher passes them to the callback that completes the request. Keep-awake
 * is a held state instead: it lasts as long as the file descriptor logind granted stays open.
 * Failures carry Windows API names, whichever logind method was called.
 */
#include "logind_power_backend.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>

#include <unistd.h>

namespace tavrimex::host {

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSessionInterface = QStringLiteral("org.freedesktop.login1.Session");

std::string describe(const QDBusError& error) {
    return (error.name() + QStringLiteral(": ") + error.message()).toStdString();
}

} // namespace

// This object is the parent of the call watchers, so destroying it drops calls still pending and
// their callbacks, some of which use this.
LogindPowerBackend::LogindPowerBackend() : m_watchers(std::make_unique<QObject>()) {}

LogindPowerBackend::~LogindPowerBackend() = default;

void LogindPowerBackend::watch(const QDBusPendingCall& call,
                               std::function<void(const QDBusPendingCall&)> then) {
    auto* watcher = new QDBusPendingCallWatcher(call, m_watchers.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [then = std::move(then)](QDBusPendingCallWatcher* w) {
                         // The watcher is still emitting its signal here, so it may only be
                         // deleted once control returns to the event loop.
                         w->deleteLater();
                         then(*w);
                     });
}

// Without a bus, done runs before this returns; otherwise it runs when the answer arrives. apiName
// is kept as a bare pointer until then, so it must be a string literal or live as long.
void LogindPowerBackend::callManager(const QString& method, const QVariantList& args, const char* apiName,
                                     Done done) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        done(ApiResult::failure(apiName, "no system bus"));
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kManagerPath, kManagerInterface, method);
    message.setArguments(args);
    watch(bus.asyncCall(message), [apiName, done](const QDBusPendingCall& call) {
        done(call.isError() ? ApiResult::failure(apiName, describe(call.error())) : ApiResult::success());
    });
}

// Two calls in a row: the answer to the first names the session object that the second addresses.
// A failure of either completes done once, under the same apiName.
void LogindPowerBackend::callOwnSession(const QString& sessionMethod, const char* apiName, Done done) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        done(ApiResult::failure(apiName, "no system bus"));
        return;
    }
    // The session this process runs in: the one logind assigns to our process id.
    QDBusMessage find = QDBusMessage::createMethodCall(kService, kManagerPath, kManagerInterface,
                                                       QStringLiteral("GetSessionByPID"));
    find.setArguments({QVariant::fromValue(static_cast<quint32>(getpid()))});
    watch(bus.asyncCall(find), [this, sessionMethod, apiName, done](const QDBusPendingCall& call) {
        QDBusPendingReply<QDBusObjectPath> reply = call;
        if (reply.isError()) {
            done(ApiResult::failure(apiName, describe(reply.error())));
            return;
        }
        QDBusConnection bus = QDBusConnection::systemBus();
        QDBusMessage act =
            QDBusMessage::createMethodCall(kService, reply.value().path(), kSessionInterface, sessionMethod);
        watch(bus.asyncCall(act), [apiName, done](const QDBusPendingCall& c) {
            done(c.isError() ? ApiResult::failure(apiName, describe(c.error())) : ApiResult::success());
        });
    });
}

void LogindPowerBackend::keepAwake(Done done) {
    // The lock is already held, so a repeated request needs no second one.
    if (m_inhibitor.isValid()) {
        done(ApiResult::success());
        return;
    }
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        done(ApiResult::failure("SetThreadExecutionState", "no system bus"));
        return;
    }
    QDBusMessage message =
        QDBusMessage::createMethodCall(kService, kManagerPath, kManagerInterface, QStringLiteral("Inhibit"));
    // The arguments are what to inhibit, who asks, why, and the mode. "block" forbids sleep and
    // idle handling outright, where "delay" would only postpone sleep.
    message.setArguments({QStringLiteral("sleep:idle"), QStringLiteral("Tavrimex"),
                          QStringLiteral("Keep-awake is on"), QStringLiteral("block")});
    // Captures the cancel count at the time of sending. If it is 3 now and a cancel makes it 4
    // before the answer arrives, the mismatch shows that the lock is no longer wanted.
    watch(bus.asyncCall(message), [this, done, cancels = m_cancels](const QDBusPendingCall& call) {
        QDBusPendingReply<QDBusUnixFileDescriptor> reply = call;
        if (reply.isError()) {
            done(ApiResult::failure("SetThreadExecutionState", describe(reply.error())));
            return;
        }
        if (cancels != m_cancels) {
            // A cancel came while logind was still answering: the later call wins, and the
            // granted descriptor, dropped here, releases the lock again.
            done(ApiResult::success());
            return;
        }
        // Storing the descriptor is what keeps the lock. If two requests were under way, the later
        // answer replaces the earlier descriptor and one lock remains.
        m_inhibitor = reply.value();
        done(ApiResult::success());
    });
}

void LogindPowerBackend::cancelKeepAwake(Done done) {
    // Closing our copy of the descriptor releases the inhibitor lock.
    ++m_cancels;
    // This needs no bus and also succeeds when no lock is held.
    m_inhibitor = QDBusUnixFileDescriptor();
    done(ApiResult::success());
}

void LogindPowerBackend::sleep(Done done) {
    // The argument is logind's "interactive" flag. With false the user is not asked to
    // authenticate, so a missing authorization comes back as an error.
    callManager(QStringLiteral("Suspend"), {false}, "SetSuspendState", std::move(done));
}

void LogindPowerBackend::lock(Done done) {
    // logind only signals the session to lock itself, so success means the request was accepted,
    // not that the screen is locked.
    callOwnSession(QStringLiteral("Lock"), "LockWorkStation", std::move(done));
}

void LogindPowerBackend::restart(Done done) {
    callManager(QStringLiteral("Reboot"), {false}, "ExitWindowsEx", std::move(done));
}

void LogindPowerBackend::shutdown(Done done) {
    callManager(QStringLiteral("PowerOff"), {false}, "ExitWindowsEx", std::move(done));
}

void LogindPowerBackend::logout(Done done) {
    // Terminating the session can end this process too, possibly before the answer arrives.
    callOwnSession(QStringLiteral("Terminate"), "ExitWindowsEx", std::move(done));
}

void LogindPowerBackend::setDisplayPower(bool on, Done done) {
    // Chosen on first use, by the window system Qt runs on, and kept so that later calls go
    // through the same control.
    if (!m_display) {
        m_display = createDisplayPower(QGuiApplication::platformName());
    }
    m_display->setDisplayPower(on, std::move(done));
}

} // namespace tavrimex::host
