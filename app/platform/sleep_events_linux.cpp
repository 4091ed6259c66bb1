#include "sleep_events.h"

#include "logging.h"

#include <QDBusConnection>

namespace tavrimex {

namespace {

const QString kLogindService = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");

class LogindSleepEvents final : public SleepEventSource {
    Q_OBJECT
public:
    explicit LogindSleepEvents(QObject* parent) : SleepEventSource(parent) {
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected()) {
            qCWarning(lcInit) << "No system bus: sleep and wake events are not available";
            return;
        }
        bus.connect(kLogindService, kLogindPath, kLogindManager, QStringLiteral("PrepareForSleep"), this,
                    SLOT(onPrepareForSleep(bool)));
        bus.connect(kLogindService, kLogindPath, kLogindManager, QStringLiteral("PrepareForShutdown"), this,
                    SLOT(onPrepareForShutdown(bool)));
    }

private slots:
    void onPrepareForSleep(bool starting) { emit eventReceived(starting ? kSleepEvent : kWokeUpEvent); }
    void onPrepareForShutdown(bool starting) {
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
