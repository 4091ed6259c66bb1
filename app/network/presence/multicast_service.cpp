/*
 * Announces this device by UDP multicast and listens for the announcements of others. Outgoing
 * ones pass the scheduler and go out through the current interfaces. An incoming datagram is
 * parsed and then either removes a peer that says it is leaving or leads to a hello to the
 * announced endpoint, with one retry. Restarting and stopping the listener are queued on one lock
 * so that they do not interleave, while the close itself is synchronous and can also run in the
 * destructor. Failures caught while sending, binding or handling a datagram are logged and not
 * passed on.
 */
#include "network/presence/multicast_service.h"

#include "core/async/detach.h"
#include "core/logging.h"
#include "network/discovery/ipv4_address.h"
#include "network/discovery/multicast_announcement.h"
#include "network/presence/nearby_devices_notifier.h"
#include "network/presence/presence_checker.h"

#include <QCoroTimer>
#include <QRandomGenerator>

namespace tavrimex {

namespace {

// The third field of an announcement is a port number or "exit"; whatever else a sender
// puts there (up to a whole datagram) is shown only in part.
constexpr qsizetype kMaxLoggedPortField = 32;

QString joinedOrNone(const QStringList& names) {
    return names.isEmpty() ? QStringLiteral("no interface") : names.join(QStringLiteral(", "));
}

// Both ends are included: the upper bound of bounded() is exclusive, hence the + 1, and a limit of
// 100 ms gives 0 to 100 ms. A zero or negative limit gives 0 without asking the generator.
std::chrono::milliseconds randomUpTo(std::chrono::milliseconds limit) {
    return std::chrono::milliseconds(
        limit.count() > 0 ? QRandomGenerator::global()->bounded(qint64(limit.count()) + 1) : 0);
}

} // namespace

// The scheduler and the interface list read m_options, as the parameter has been moved from.
// Members are initialized in the order of their declaration, so m_options must stay declared
// before both.
MulticastService::MulticastService(PresenceEnvironment& environment, NearbyDevicesNotifier& registry,
                                   PresenceChecker& checker, MulticastServiceOptions options)
    : m_env(environment), m_registry(registry), m_checker(checker), m_options(std::move(options)),
      m_scheduler(m_options.clock), m_interfaces(m_options.clock, m_options.interfaceLister) {}

MulticastService::~MulticastService() {
    closeMulticastListener();
}

quint16 MulticastService::listenerPort() const {
    return m_listener ? m_listener->localPort() : 0;
}

// An exit announcement goes out even when this device is no longer discoverable or its server has
// stopped; any other needs both. The scheduler may still hold back either kind.
QCoro::Task<> MulticastService::sendMulticastAnnouncement(bool exit, bool force, bool burst) {
    const auto serverPort = m_env.runningServerPort();
    if (!exit && (!m_registry.state().discoverable || !serverPort)) {
        co_return;
    }
    if (!m_scheduler.mayAnnounce(exit, force)) {
        co_return;
    }
    const auto alive = m_lifetime.watch();
    const DiscoverySettings settings = m_env.discoverySettings();
    // The running server's port goes before the configured one. The fallback is reached only for
    // an exit announcement, whose payload carries no port.
    const int tcpPort = serverPort.value_or(settings.port);
    const int port = multicastPortOf(settings);
    try {
        const QHostAddress group(settings.multicastGroup);
        // A host name, an IPv6 address or unreadable text all fail here. The throw leads to the
        // catch below, so a bad setting is logged like a failed send.
        if (group.protocol() != QAbstractSocket::IPv4Protocol) {
            throw MulticastError(
                QStringLiteral("Invalid multicast group %1").arg(logSafe(settings.multicastGroup)));
        }
        const QByteArray payload =
            buildAnnouncement(m_env.ownFingerprint(), exit ? std::nullopt : std::optional<int>(tcpPort));
        const int passes = AnnouncementScheduler::passCount(exit, burst);
        const auto interfaces = m_interfaces.interfaces();
        // Stamped before the wait, so a call that arrives while the passes are still being sent
        // already sees this announcement. An invalid group has thrown earlier and leaves no stamp.
        m_scheduler.stamp(exit);
        const auto report = co_await sendMulticast(payload, settings.multicastGroup, quint16(port),
                                                   interfaces, passes, m_options.socket);
        if (!alive) {
            co_return;
        }
        const QString via = joinedOrNone(report.reachedInterfaces);
        if (exit) {
            log(QStringLiteral("[UDP] Exit announcement to %1:%2 via %3")
                    .arg(settings.multicastGroup)
                    .arg(port)
                    .arg(via));
        } else {
            log(QStringLiteral("[UDP] Announcement to %1:%2; TCP endpoint %3 via %4")
                    .arg(settings.multicastGroup)
                    .arg(port)
                    .arg(tcpPort)
                    .arg(via));
        }
    } catch (const std::exception& e) {
        if (!alive) {
            co_return;
        }
        const QString error = QString::fromUtf8(e.what());
        qCWarning(lcMulticast).noquote()
            << withError(QStringLiteral("Failed to send multicast announcement"), error);
        log(QStringLiteral("[UDP] Announcement failed: ") + error);
    }
}

// Queued behind any start or stop already on the lock, so two restarts cannot bind side by side.
QCoro::Task<> MulticastService::restartMulticastListener() {
    std::function<QCoro::Task<>()> job = [this] { return startMulticastListener(); };
    co_await m_listenerLock.enqueue<void>(std::move(job));
}

// Returns whether a listener was running when the job got its turn, not when the call was made.
QCoro::Task<bool> MulticastService::stopMulticastListener() {
    std::function<QCoro::Task<bool>()> job = [this] { return closeListenerTask(); };
    const bool running = co_await m_listenerLock.enqueue<bool>(std::move(job));
    co_return running;
}

// Wraps the synchronous close in a coroutine, which is the form the lock takes.
QCoro::Task<bool> MulticastService::closeListenerTask() {
    co_return closeMulticastListener();
}

// Has no wait inside, so it runs through in one go. The member is emptied first and the signals
// are disconnected before close(), so closing calls no handler. Calling it with nothing open is
// fine and returns false.
bool MulticastService::closeMulticastListener() {
    const bool running = m_listening || m_listener;
    std::unique_ptr<MulticastListener> old = std::move(m_listener);
    m_listening = false;
    if (old) {
        old->disconnect();
        old->close();
        // Datagrams already queued for it must not reach a deleted object.
        old.release()->deleteLater();
    }
    return running;
}

// Runs as a job on the listener lock. If this device is not discoverable, it returns without
// touching an existing listener. Otherwise the old one is closed before the new one binds, so
// after a failed bind nothing is listening until the next restart.
QCoro::Task<> MulticastService::startMulticastListener() {
    if (!m_registry.state().discoverable) {
        co_return;
    }
    const bool wasRunning = closeMulticastListener();
    const DiscoverySettings settings = m_env.discoverySettings();
    const int port = multicastPortOf(settings);
    auto listener = std::make_unique<MulticastListener>();
    MulticastListener::BindResult bound;
    try {
        bound = listener->bind(settings.multicastGroup, quint16(port), m_interfaces.interfaces(),
                               m_options.socket);
    } catch (const std::exception& e) {
        qCWarning(lcMulticast).noquote()
            << withError(QStringLiteral("Failed to bind socket"), QString::fromUtf8(e.what()));
        co_return;
    }
    // The listener is the context of its own connections, so they end with it. Each datagram is
    // handled in a detached task, and a slow hello does not hold up the next datagram.
    QObject::connect(listener.get(), &MulticastListener::datagramReceived, listener.get(),
                     [this](const QByteArray& data, const QHostAddress& sender) {
                         detach(handleMulticastDatagram(data, sender));
                     });
    QObject::connect(listener.get(), &MulticastListener::readFailed, listener.get(),
                     [](const QString& error) {
                         qCWarning(lcMulticast).noquote()
                             << withError(QStringLiteral("Failed to read multicast datagram"), error);
                     });
    QObject::connect(
        listener.get(), &MulticastListener::listenerFailed, listener.get(), [this](const QString& error) {
            qCWarning(lcMulticast).noquote() << withError(QStringLiteral("Multicast listener failed"), error);
            log(QStringLiteral("[UDP] Listener failed: ") + error);
        });
    // Reached only after a successful bind, so listenerPort() gives 0 until then.
    m_listener = std::move(listener);
    m_listening = true;
    log(QStringLiteral("[UDP] %1 multicast listener on %2 via %3")
            .arg(wasRunning ? QStringLiteral("Restarting") : QStringLiteral("Starting"))
            .arg(port)
            .arg(joinedOrNone(bound.names)));
}

// Takes its arguments by value: the signal's references are no longer valid once the coroutine has
// waited for the first time.
QCoro::Task<> MulticastService::handleMulticastDatagram(QByteArray datagram, QHostAddress sender) {
    const auto alive = m_lifetime.watch();
    try {
        const ParsedAnnouncement parsed = parseAnnouncement(datagram, m_env.ownFingerprint());
        if (parsed.kind == ParsedAnnouncement::Kind::ignored) {
            co_return;
        }
        if (parsed.kind == ParsedAnnouncement::Kind::malformed) {
            log(QStringLiteral("[UDP] ") + parsed.error);
            co_return;
        }
        bool mapped = false;
        const quint32 v4 = sender.toIPv4Address(&mapped);
        if (!mapped) {
            co_return;
        }
        const QString ip = ipv4FromInt(v4);
        if (!m_registry.state().discoverable || !m_env.runningServerPort()) {
            co_return;
        }
        switch (parsed.kind) {
        case ParsedAnnouncement::Kind::exit:
            // Logged only if the registry reports a removal, so repeated exit datagrams for the
            // same peer do not fill the log.
            if (m_registry.removeByExitAnnouncement(ip, parsed.fingerprint)) {
                log(QStringLiteral("[UDP] Exit announcement from ") + ip);
            }
            break;
        case ParsedAnnouncement::Kind::endpoint: {
            log(QStringLiteral("[UDP] Announcement from %1; TCP endpoint %1:%2").arg(ip).arg(parsed.port));
            m_registry.markSeen(parsed.fingerprint, PresenceSource::udp);
            const std::chrono::milliseconds retry = m_options.retryDelay;
            // Many devices receive the same announcement at the same moment; the random wait keeps
            // their hellos from hitting the sender all at once.
            co_await QCoro::sleepFor(randomUpTo(m_options.answerSpread));
            if (!alive) {
                break;
            }
            // The awaited result goes to a local first: the GCC 12 coroutine rules in the README.
            const std::optional<Device> verified =
                co_await m_checker.verifyEndpoint(ip, parsed.port, parsed.fingerprint, false);
            if (verified || !alive) {
                break;
            }
            // The single retry. With a retry delay of 500 ms and a spread of 100 ms, it comes 500
            // to 600 ms after the first attempt ended. Discoverability needs no test here, since
            // verifyEndpoint makes its own.
            co_await QCoro::sleepFor(retry + randomUpTo(m_options.answerSpread));
            if (alive) {
                co_await m_checker.verifyEndpoint(ip, parsed.port, parsed.fingerprint, false);
            }
            break;
        }
        case ParsedAnnouncement::Kind::invalidPort:
            log(QStringLiteral("[UDP] Announcement from %1 with invalid TCP port %2")
                    .arg(ip, logSafe(shortened(parsed.portField, kMaxLoggedPortField))));
            break;
        default:
            break;
        }
    } catch (const std::exception& e) {
        if (alive) {
            log(QStringLiteral("[UDP] ") + QString::fromUtf8(e.what()));
        }
    }
}

} // namespace tavrimex
