#pragma once

#include "api_result.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>

struct xcb_connection_t;
class QSocketNotifier;

namespace tavrimex::host {

// Switches the display off and on through the desktop's own power control. Each call completes
// through `done` exactly once, unless the object is destroyed first.
class DisplayPower {
public:
    using Done = std::function<void(ApiResult)>;
    virtual ~DisplayPower() = default;
    virtual void setDisplayPower(bool on, Done done) = 0;
};

// The failure detail when a desktop offers no display power control the host can use.
std::string displayPowerUnsupportedDetail(const QString& platformName);

// A desktop without a usable control: every call fails with that detail, at once.
class UnsupportedDisplayPower final : public DisplayPower {
public:
    explicit UnsupportedDisplayPower(QString platformName) : m_platformName(std::move(platformName)) {}
    void setDisplayPower(bool on, Done done) override;

private:
    QString m_platformName;
};

// X11: the DPMS extension, over a connection of its own so that nothing waits on the one the
// window system uses. Every exchange with the X server runs on the event loop: requests are sent,
// and the answers are read when the socket has them, each round bounded by `timeout`.
//
// Off enables DPMS when it is disabled (the X server refuses to force a level otherwise) and
// forces the "off" level; on forces "on" and resets the screen saver's idle timer, as a mouse
// move would, so that the display does not blank again at once. Calls run one after another.
class X11DpmsDisplayPower final : public QObject, public DisplayPower {
public:
    // Opens a connection; null or a connection in error when the display cannot be reached. The
    // default opens the display named by DISPLAY.
    using Connect = std::function<xcb_connection_t*()>;

    explicit X11DpmsDisplayPower(Connect connectFn = {}, std::chrono::milliseconds timeout = kDefaultTimeout);
    ~X11DpmsDisplayPower() override;

    void setDisplayPower(bool on, Done done) override;

    static constexpr std::chrono::milliseconds kDefaultTimeout{2000};

private:
    struct Call {
        bool on = false;
        Done done;
    };
    void startNext();
    void askForExtension();
    void askForState();
    void applyLevel();
    void checkApplied();
    // Sends a request that has a reply after everything sent so far; `then` runs once its reply
    // is in, so every earlier answer can be read without waiting.
    void sync(void (X11DpmsDisplayPower::*then)());
    void poll();
    void finish(ApiResult result);
    void dropConnection();

    Connect m_connect;
    xcb_connection_t* m_connection = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_timeout;
    std::deque<Call> m_calls;
    bool m_busy = false;
    unsigned int m_syncSequence = 0;
    void (X11DpmsDisplayPower::*m_then)() = nullptr;
    // The current call's requests whose answers are read in the next step.
    unsigned int m_capableSequence = 0;
    unsigned int m_infoSequence = 0;
    std::vector<unsigned int> m_checked;
};

// The control for the window system Qt runs on ("xcb", "wayland", "offscreen", ...).
std::unique_ptr<DisplayPower> createDisplayPower(const QString& platformName);

} // namespace tavrimex::host
