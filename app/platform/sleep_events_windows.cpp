#include "platform/sleep_events.h"

#include "session_events.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <windows.h>

namespace tavrimex {

namespace {

// Power broadcasts and end-of-session messages reach every top-level window of the app's
// thread, the host's window among them; a native event filter sees them on the way. What a
// message means is decided in win::DecodeSessionMessage.
class WindowsSleepEvents final : public SleepEventSource, public QAbstractNativeEventFilter {
public:
    explicit WindowsSleepEvents(QObject* parent) : SleepEventSource(parent) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~WindowsSleepEvents() override {
        if (QCoreApplication::instance()) {
            QCoreApplication::instance()->removeNativeEventFilter(this);
        }
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "windows_generic_MSG") {
            return false;
        }
        const MSG* msg = static_cast<const MSG*>(message);
        if (const auto event = win::DecodeSessionMessage(msg->message, msg->wParam)) {
            emit eventReceived(QString::fromLatin1(win::SessionEventName(*event)));
        }
        return false;
    }
};

} // namespace

std::unique_ptr<SleepEventSource> createPlatformSleepEvents(QObject* parent) {
    return std::make_unique<WindowsSleepEvents>(parent);
}

} // namespace tavrimex
