#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace tavrimex {

inline const QString kSleepEvent = QStringLiteral("sleep");
inline const QString kWokeUpEvent = QStringLiteral("woke_up");
inline const QString kTerminateEvent = QStringLiteral("terminate_app");

// The system's sleep, wake and end-of-session events, delivered by name: "sleep",
// "woke_up" and "terminate_app".
//
// The source exists from the app's first turn of the loop, but the app listens only once
// its start-up has run. Sleep and wake news that old is stale; a request to end is not:
// the source remembers it, so a terminate that arrives while the app is still starting
// is honoured instead of leaving the process running.
class SleepEventSource : public QObject {
    Q_OBJECT
public:
    explicit SleepEventSource(QObject* parent = nullptr) : QObject(parent) {
        connect(this, &SleepEventSource::eventReceived, this, [this](const QString& name) {
            if (name == kTerminateEvent) {
                m_terminateRequested = true;
            }
        });
    }
    ~SleepEventSource() override = default;

    // A terminate event was delivered at some point, listened to or not.
    bool terminateRequested() const { return m_terminateRequested; }

signals:
    void eventReceived(const QString& name);

private:
    bool m_terminateRequested = false;
};

// Windows: power broadcasts and end-of-session messages; Linux: logind's PrepareForSleep and
// PrepareForShutdown signals on the system bus (none when there is no system bus), and the
// host's end-session event (the Linux host turns SIGTERM, SIGINT and SIGHUP into one).
std::unique_ptr<SleepEventSource> createPlatformSleepEvents(QObject* parent = nullptr);

} // namespace tavrimex
