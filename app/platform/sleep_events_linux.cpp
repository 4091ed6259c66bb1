/*
 * Turns two kinds of system news into named events: logind's D-Bus signals and the host's
 * end-session event, caught by an event filter on the application. Both end in eventReceived,
 * where the base class notes a terminate request even if nobody else listens yet. Without a system
 * bus the logind signals are missing, but the end-session event still works.
 */
#include "platform/sleep_events.h"

#include "core/logging.h"

#include "tavrimex/engine_api.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QEvent>

namespace tavrimex {

namespace {

const QString kLogindService = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");

// Q_OBJECT is needed because SLOT() finds the two slots by name at run time. As the class is
// defined in a source file, the moc output is included at the end.
class LogindSleepEvents final : public SleepEventSource {
    Q_OBJECT
public:
    explicit LogindSleepEvents(QObject* parent) : SleepEventSource(parent) {
        // The host's end-session event goes to its top-level window, as WM_ENDSESSION does on
        // Windows; an application-wide filter sees it on the way, whichever window that is.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            // The filter is installed before the bus is checked, since the early return below
            // would otherwise leave the end-session event unheard.
            app->installEventFilter(this);
        }
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected()) {
            qCWarning(lcInit) << "No system bus: sleep and wake events are not available";
            return;
        }
        // A connect that fails says so only through its result.
        const auto follow = [this, &bus](const QString& signal, const char* slot) {
            if (!bus.connect(kLogindService, kLogindPath, kLogindManager, signal, this, slot)) {
                qCWarning(lcInit).noquote() << QStringLiteral("Cannot follow logind's %1 signal (%2)")
                                                   .arg(signal, bus.lastError().message());
            }
        };
        follow(QStringLiteral("PrepareForSleep"), SLOT(onPrepareForSleep(bool)));
        follow(QStringLiteral("PrepareForShutdown"), SLOT(onPrepareForShutdown(bool)));
    }
    ~LogindSleepEvents() override {
        // The application object may be gone before this source is, and instance() is then null.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            app->removeEventFilter(this);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == static_cast<QEvent::Type>(TVX_LINUX_END_SESSION_EVENT)) {
            emit eventReceived(kTerminateEvent);
        }
        // The base class filters nothing out, so the event still goes on to its window.
        return SleepEventSource::eventFilter(watched, event);
    }

private slots:
    // logind sends one signal for both moments: true before the system sleeps, false after it has
    // woken.
    void onPrepareForSleep(bool starting) { emit eventReceived(starting ? kSleepEvent : kWokeUpEvent); }
    void onPrepareForShutdown(bool starting) {
        // Only true may pass, because the base class never clears a terminate request once it is
        // noted.
        if (starting) {
            emit eventReceived(kTerminateEvent);
        }
    }
};

} // namespace

std::unique_ptr<SleepEventSource> createPlatformSleepEvents(QObject* parent) {
    return std::make_unique<LogindSleepEvents>(parent);
}

} // namespace tavrimex

#include "sleep_events_linux.moc"
