#pragma once

#include "display_power.h"
#include "power_backend.h"

#include <QDBusUnixFileDescriptor>
#include <QObject>

#include <memory>

class QDBusPendingCall;

namespace tavrimex::host {

// The power actions through systemd-logind on the system bus, asynchronously so the shared event
// loop (the app runs on it too) never waits for the bus. Keep-awake is an inhibitor lock ("sleep"
// and "idle") held as a file descriptor until cancelled.
class LogindPowerBackend : public PowerBackend {
public:
    LogindPowerBackend();
    ~LogindPowerBackend() override;

    void keepAwake(Done done) override;
    void cancelKeepAwake(Done done) override;
    void sleep(Done done) override;
    void lock(Done done) override;
    void restart(Done done) override;
    void shutdown(Done done) override;
    void logout(Done done) override;
    // logind has no display power control: the desktop's own does it (DPMS on X11), chosen on the
    // first call, when the window system is known.
    void setDisplayPower(bool on, Done done) override;

private:
    void callManager(const QString& method, const QVariantList& args, const char* apiName, Done done);
    void callOwnSession(const QString& sessionMethod, const char* apiName, Done done);
    // Runs `then` with the finished call; dropped (and `done` never runs) when the backend is gone.
    void watch(const QDBusPendingCall& call, std::function<void(const QDBusPendingCall&)> then);

    std::unique_ptr<QObject> m_watchers; // parent of the pending-call watchers
    QDBusUnixFileDescriptor m_inhibitor;
    std::unique_ptr<DisplayPower> m_display;
    // Counts cancels, so that an inhibitor granted after a later cancel is let go at once.
    quint64 m_cancels = 0;
};

} // namespace tavrimex::host
