#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace tavrimex {

// The system's sleep, wake and end-of-session events, delivered by name: "sleep",
// "woke_up" and "terminate_app".
class SleepEventSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SleepEventSource() override = default;

signals:
    void eventReceived(const QString& name);
};

inline const QString kSleepEvent = QStringLiteral("sleep");
inline const QString kWokeUpEvent = QStringLiteral("woke_up");
inline const QString kTerminateEvent = QStringLiteral("terminate_app");

// Windows: power broadcasts and end-of-session messages; Linux: logind's PrepareForSleep and
// PrepareForShutdown signals on the system bus (none when there is no system bus).
std::unique_ptr<SleepEventSource> createPlatformSleepEvents(QObject* parent = nullptr);

} // namespace tavrimex
