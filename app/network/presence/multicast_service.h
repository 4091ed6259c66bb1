#pragma once

#include "core/async/lifetime_token.h"
#include "core/async/serial_queue.h"
#include "network/discovery/announcement_scheduler.h"
#include "network/discovery/multicast_interfaces.h"
#include "network/discovery/multicast_socket.h"
#include "network/presence/presence_ports.h"

#include <QCoroTask>
#include <QHostAddress>

#include <chrono>
#include <memory>

namespace tavrimex {

// When an installation announces itself every peer on the link answers with a hello; each
// waits a random moment up to this long first, so that the newcomer's listen queue and
// connection cap see them spread out rather than all within a few milliseconds.
inline constexpr std::chrono::milliseconds kAnnouncementAnswerSpread{500};
// An announcement whose hello failed (refused, timed out) is verified once more this long
// later, plus a random moment of the spread: one busy moment of the sender must not keep it
// unlisted until it announces again.
inline constexpr std::chrono::milliseconds kAnnouncementRetryDelay{3000};

class NearbyDevicesNotifier;
class PresenceChecker;

// Tunables of the multicast service; tests on one host turn loopback on.
struct MulticastServiceOptions {
    SteadyClock clock = systemSteadyClock();
    MulticastOptions socket;
    // Lists the usable interfaces (cached for 5 s by the service).
    MulticastInterfaceCache::Lister interfaceLister = listPlatformMulticastInterfaces;
    std::chrono::milliseconds answerSpread = kAnnouncementAnswerSpread;
    std::chrono::milliseconds retryDelay = kAnnouncementRetryDelay;
};

// UDP announcements on the link's multicast group and the listener that hears the others':
// an announcement has its endpoint verified by a hello, an exit announcement removes the
// sender at once. Listener starts and stops are serialised; announcements keep their
// 10 s spacing unless forced; exit announcements always go out, also while the server is
// stopped, and never count for the spacing.
class MulticastService {
public:
    MulticastService(PresenceEnvironment& environment, NearbyDevicesNotifier& registry,
                     PresenceChecker& checker, MulticastServiceOptions options = {});
    ~MulticastService();
    MulticastService(const MulticastService&) = delete;
    MulticastService& operator=(const MulticastService&) = delete;

    // Never fails: errors are logged.
    QCoro::Task<> sendMulticastAnnouncement(bool exit = false, bool force = false, bool burst = false);
    // Binds (or rebinds) the listener behind every earlier listener operation.
    QCoro::Task<> restartMulticastListener();
    // Closes the listener; true when one was running.
    QCoro::Task<bool> stopMulticastListener();
    void clearInterfaceCache() { m_interfaces.clear(); }

    bool isListening() const { return m_listening; }
    quint16 listenerPort() const;

private:
    QCoro::Task<> startMulticastListener();
    bool closeMulticastListener();
    QCoro::Task<bool> closeListenerTask();
    QCoro::Task<> handleMulticastDatagram(QByteArray datagram, QHostAddress sender);
    void log(const QString& line) { m_env.appendNetworkLog(line); }

    PresenceEnvironment& m_env;
    NearbyDevicesNotifier& m_registry;
    PresenceChecker& m_checker;
    MulticastServiceOptions m_options;
    AnnouncementScheduler m_scheduler;
    MulticastInterfaceCache m_interfaces;
    std::unique_ptr<MulticastListener> m_listener;
    bool m_listening = false;
    SerialQueue m_listenerLock;
    LifetimeToken m_lifetime;
};

} // namespace tavrimex
