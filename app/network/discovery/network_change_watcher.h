#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

class QSocketNotifier;

namespace tavrimex {

// Tells when this computer's network configuration changes: links coming and going and
// IPv4 addresses added or removed, read from the kernel's routing netlink socket (works in
// any network namespace, with or without a network manager). Bursts of events are folded
// into one `changed` signal that comes once the events have been quiet for the debounce
// time.
class NetworkChangeWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDebounce{400};
    // Read buffer for one netlink datagram.
    static constexpr int kReadBufferBytes = 16384;

    explicit NetworkChangeWatcher(std::chrono::milliseconds debounce = kDebounce, QObject* parent = nullptr);
    ~NetworkChangeWatcher() override;

    // Subscribes in the current network namespace; false (logged) when the socket cannot
    // be opened. Calling it again while watching does nothing.
    bool start();
    void stop();
    bool isWatching() const { return m_fd >= 0; }

    // Counts as one connectivity event (restarts the debounce).
    void notifyChanged();

signals:
    // A batch of kernel events arrived (before the debounce).
    void connectivityEvent();
    // The network configuration changed and has been quiet for the debounce time.
    void changed();

private:
    void readEvents();

    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_debounce;
};

} // namespace tavrimex
