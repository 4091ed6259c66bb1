/*
 * Advertises this device over mDNS, browses for others and turns resolved services into verified
 * peers. Signals of the discovery start detached steps: a found service is resolved if it has no
 * address, and a resolved one is filtered and then confirmed at its candidate addresses in ranked
 * order. The confirmed endpoint is kept under the service name, so that a later loss can be
 * reported to the checker. Starts publish their backend object only once it is running; stops wait
 * for a start, take the object out and then shut it down. After a wait, the lifetime token is
 * tested before members are used.
 */
#include "network/presence/mdns_presence_service.h"

#include "core/async/detach.h"
#include "core/identity/pem.h"
#include "core/logging.h"
#include "network/discovery/ipv4_address.h"
#include "network/mdns/candidate_ranking.h"
#include "network/mdns/mdns_txt.h"
#include "network/presence/nearby_devices_notifier.h"
#include "network/presence/presence_checker.h"

namespace tavrimex {

namespace {

const QString kType = QString::fromLatin1(kMdnsServiceType);

// Takes over the object; null is allowed. Disconnecting comes first, so that no signal reaches a
// handler that uses the service, and release keeps the unique_ptr from deleting what the event
// loop will delete.
template <typename T> void dropLater(std::unique_ptr<T> object) {
    if (object) {
        object->disconnect();
        // The stack may be inside one of its callbacks right now.
        object.release()->deleteLater();
    }
}

} // namespace

MdnsPresenceService::MdnsPresenceService(PresenceEnvironment& environment, NearbyDevicesNotifier& registry,
                                         PresenceChecker& checker, MdnsBackend& backend,
                                         std::function<QStringList()> localIps,
                                         std::function<void()> refreshAddresses)
    : m_env(environment), m_registry(registry), m_checker(checker), m_backend(backend),
      m_localIps(std::move(localIps)), m_refreshAddresses(std::move(refreshAddresses)) {}

// Members are destroyed in reverse order of declaration, so the maps would go before the discovery
// whose handlers use them. Resetting both backend objects here ends their signals while all
// members still exist.
MdnsPresenceService::~MdnsPresenceService() {
    m_broadcast.reset();
    m_discovery.reset();
}

void MdnsPresenceService::refreshAddresses() {
    if (m_refreshAddresses) {
        m_refreshAddresses();
    }
}

std::optional<VerifiedEndpoint> MdnsPresenceService::verifiedEndpoint(const QString& serviceName) const {
    const auto it = m_verified.find(serviceName);
    if (it == m_verified.end()) {
        return std::nullopt;
    }
    return it->second;
}

// Awaits a step and logs its failure instead of passing it on, which matters for the detached
// steps, where no caller could catch it. Exceptions not derived from std::exception still get
// through.
QCoro::Task<> MdnsPresenceService::runStep(QCoro::Task<> step, QString name) {
    try {
        co_await step;
    } catch (const std::exception& e) {
        qCWarning(lcMdns).noquote() << withError(QStringLiteral("Unexpected mDNS %1 failure").arg(name),
                                                 QString::fromUtf8(e.what()));
    }
}

// While a broadcast exists the call returns at once, even for another port; a new port or device
// name takes effect only after stopAdvertising. Concurrent callers share one startup, which uses
// the port of the one that began it.
QCoro::Task<> MdnsPresenceService::advertise(int port) {
    if (m_broadcast) {
        co_return;
    }
    // Named: the GCC 12 coroutine rules in the README.
    SharedOperation<>::Starter start = [this, port] {
        return runStep(startAdvertising(port), QStringLiteral("advertise startup"));
    };
    co_await m_advertiseStart.run(std::move(start));
}

QCoro::Task<> MdnsPresenceService::startAdvertising(int port) {
    const DiscoverySettings settings = m_env.discoverySettings();
    const QString name = mdnsServiceName(settings.deviceName);
    const QStringList localIps = m_localIps ? m_localIps() : QStringList{};
    const auto alive = m_lifetime.watch();
    // Stays local until it has started, so isAdvertising is false during startup and a return on a
    // dead service destroys the object.
    std::unique_ptr<MdnsBroadcast> broadcast;
    try {
        broadcast = m_backend.createBroadcast(
            {name, kType, quint16(port), buildServiceTxt(m_env.ownFingerprint(), localIps)});
        co_await broadcast->ready();
        if (!alive) {
            co_return;
        }
        // The broadcast is also the context object of the connection, so the handler goes away
        // with it.
        QObject::connect(broadcast.get(), &MdnsBroadcast::nameAlreadyExists, broadcast.get(),
                         [this](const QString& taken) {
                             log(QStringLiteral("[mDNS] Advertise name already exists: ") + logSafe(taken));
                         });
        broadcast->start();
        m_broadcast = std::move(broadcast);
        // Kept for the log line at the stop, as the device name in the settings may have changed
        // by then.
        m_advertisedName = name;
        log(QStringLiteral("[mDNS] Advertising \"%1\" on %2 port %3").arg(logSafe(name), kType).arg(port));
    } catch (const std::exception& e) {
        if (!alive) {
            co_return;
        }
        const QString error = QString::fromUtf8(e.what());
        qCWarning(lcMdns).noquote() << withError(QStringLiteral("Failed to advertise mDNS service"), error);
        log(QStringLiteral("[mDNS] Advertise failed: ") + error);
        // Null if createBroadcast itself threw, which dropLater accepts.
        dropLater(std::move(broadcast));
    }
}

QCoro::Task<> MdnsPresenceService::stopAdvertising() {
    const auto alive = m_lifetime.watch();
    // Without this wait, a startup still in progress would set m_broadcast after the stop and the
    // service would stay advertised.
    co_await m_advertiseStart.join();
    if (!alive) {
        co_return;
    }
    // Moved out before stop() is called, so isAdvertising is already false and a failing stop()
    // leaves no half-stopped object in the member.
    std::unique_ptr<MdnsBroadcast> broadcast = std::move(m_broadcast);
    const QString name = m_advertisedName;
    m_advertisedName.clear();
    if (!broadcast) {
        co_return;
    }
    try {
        broadcast->stop();
    } catch (const std::exception&) {
        // Stopping is best effort: the service is forgotten either way.
    }
    dropLater(std::move(broadcast));
    log(QStringLiteral("[mDNS] Stopped advertising \"%1\"").arg(logSafe(name)));
}

// Works like advertise: it returns at once while browsing, and callers during a startup share it.
QCoro::Task<> MdnsPresenceService::browse() {
    if (m_discovery) {
        co_return;
    }
    SharedOperation<>::Starter start = [this] {
        return runStep(startBrowsing(), QStringLiteral("browse startup"));
    };
    co_await m_browseStart.run(std::move(start));
}

QCoro::Task<> MdnsPresenceService::startBrowsing() {
    const QString own = m_env.ownFingerprint();
    // The handlers below carry this number, and a result with another one is dropped. The first
    // browse runs as 1, stopping makes it 2 and the next browse runs as 3, so a late result of the
    // first no longer matches.
    const int generation = ++m_generation;
    const auto alive = m_lifetime.watch();
    std::unique_ptr<MdnsDiscovery> discovery;
    try {
        discovery = m_backend.createDiscovery(kType);
        co_await discovery->ready();
        if (!alive) {
            co_return;
        }
        MdnsDiscovery* raw = discovery.get();
        // The handlers are connected before start(), so that no early signal is lost.
        QObject::connect(raw, &MdnsDiscovery::serviceFound, raw, [this](const MdnsService& service) {
            detach(runStep(resolveService(service), QStringLiteral("resolve ") + logSafe(service.name)));
        });
        QObject::connect(raw, &MdnsDiscovery::serviceResolved, raw,
                         [this, own, generation](const MdnsService& service) {
                             detach(runStep(onServiceResolved(service, own, generation),
                                            QStringLiteral("verify ") + logSafe(service.name)));
                         });
        QObject::connect(
            raw, &MdnsDiscovery::serviceLost, raw,
            [this, generation](const MdnsService& service) { onServiceLost(service, generation); });
        QObject::connect(raw, &MdnsDiscovery::resolveFailed, raw,
                         [this](const QString& name, const QString&) {
                             log(QStringLiteral("[mDNS] Resolve failed for ") +
                                 (name.isNull() ? QStringLiteral("null") : logSafe(name)));
                         });
        discovery->start();
        m_discovery = std::move(discovery);
        log(QStringLiteral("[mDNS] Browsing ") + kType);
    } catch (const std::exception& e) {
        if (!alive) {
            co_return;
        }
        const QString error = QString::fromUtf8(e.what());
        qCWarning(lcMdns).noquote() << withError(QStringLiteral("Failed to start mDNS browse"), error);
        log(QStringLiteral("[mDNS] Browse failed: ") + error);
        dropLater(std::move(discovery));
    }
}

QCoro::Task<> MdnsPresenceService::stopBrowsing() {
    const auto alive = m_lifetime.watch();
    co_await m_browseStart.join();
    if (!alive) {
        co_return;
    }
    std::unique_ptr<MdnsDiscovery> discovery = std::move(m_discovery);
    // Changed even if no discovery was running. Verifications that are still waiting for a hello
    // find themselves stale when they resume and leave the emptied maps alone.
    ++m_generation;
    m_verified.clear();
    m_inFlight.clear();
    if (!discovery) {
        co_return;
    }
    try {
        discovery->stop();
    } catch (const std::exception&) {
        // Best effort, as for the advertisement.
    }
    dropLater(std::move(discovery));
    log(QStringLiteral("[mDNS] Stopped browsing ") + kType);
}

// Only asks the backend for addresses; the verification hangs on the serviceResolved signal. A
// service that already has addresses needs no request, and after stopBrowsing there is no
// discovery to ask.
QCoro::Task<> MdnsPresenceService::resolveService(MdnsService service) {
    if (!service.hostAddresses.isEmpty() || !m_discovery) {
        co_return;
    }
    try {
        co_await m_discovery->resolve(service);
    } catch (const std::exception& e) {
        const QString error = QString::fromUtf8(e.what());
        qCWarning(lcMdns).noquote() << withError(
            QStringLiteral("Failed to resolve mDNS service ") + logSafe(service.name), error);
        log(QStringLiteral("[mDNS] Resolve failed for %1: %2").arg(logSafe(service.name), error));
    }
}

// Drops results of an older browse, this device's own service and unsuitable versions, then runs
// one verification per peer.
QCoro::Task<> MdnsPresenceService::onServiceResolved(MdnsService service, QString ownFingerprint,
                                                     int generation) {
    if (generation != m_generation) {
        co_return;
    }
    std::optional<QString> fp = txtValue(service.txt, QStringLiteral("fp"));
    if (fp) {
        fp = normalizeFingerprint(*fp);
    }
    // Both sides are normalized, so a different spelling of the same fingerprint still counts as
    // our own. A service without "fp" cannot be recognized here and goes on.
    if (fp && *fp == normalizeFingerprint(ownFingerprint)) {
        co_return;
    }
    const auto version = txtValue(service.txt, QStringLiteral("v"));
    // A missing or empty version passes; one that is given must start with a capital P. "P1" is
    // accepted, "1.0" and "p1" are not.
    if (version && !version->isEmpty() && !version->startsWith(QLatin1Char('P'))) {
        co_return;
    }
    // With the fingerprint as key, a peer that appears under two service names is verified once at
    // a time; without one, the service name has to do.
    const QString key = fp ? *fp : service.name;
    // One verification per peer at a time: a second resolve of it joins the running one.
    const auto alive = m_lifetime.watch();
    SharedOperation<>::Starter start = [this, service, fp, generation] {
        return verifyResolvedService(service, fp, generation);
    };
    QCoro::Task<> verification = m_inFlight[key].run(std::move(start));
    co_await verification;
    if (alive) {
        // Only an idle entry: stopBrowsing may have emptied the map and a new one started.
        const auto it = m_inFlight.find(key);
        if (it != m_inFlight.end() && !it->second.isRunning()) {
            m_inFlight.erase(it);
        }
    }
}

// Accepts an endpoint that the registry already lists, or else tries the candidates one after the
// other and stops at the first that is confirmed.
QCoro::Task<> MdnsPresenceService::verifyResolvedService(MdnsService service, std::optional<QString> fp,
                                                         int generation) {
    const auto alive = m_lifetime.watch();
    // The lifetime comes first in the test, because m_generation is a member and must not be read
    // once the service is gone.
    const auto stale = [&] { return !alive || generation != m_generation; };
    if (stale()) {
        co_return;
    }
    const QStringList localIps = m_localIps ? m_localIps() : QStringList{};
    const auto known = fp ? m_registry.findDeviceByFingerprint(*fp) : std::nullopt;
    const std::optional<QString> knownIp = known ? std::optional<QString>(known->ip) : std::nullopt;
    const QStringList candidates = rankCandidateAddresses(
        collectCandidateAddresses(txtValue(service.txt, QStringLiteral("ip4")), service.hostAddresses),
        localIps, knownIp);
    if (candidates.isEmpty()) {
        co_return;
    }
    // No hello is sent if the listed address is among the candidates and the port agrees. A peer
    // listed on port 8000 whose service now says 8001 is verified anew.
    if (known && known->port == service.port && candidates.contains(known->ip)) {
        onEndpointVerified(service, *known, fp, true);
        co_return;
    }
    for (const auto& candidate : candidates) {
        if (stale()) {
            co_return;
        }
        // Unforced, so a recent hello is reused. If too many verifications are running, the result
        // is empty as well, and the loop goes on to the next address as if this one were silent.
        const auto device = co_await m_checker.verifyEndpoint(candidate, service.port, fp, false);
        if (stale()) {
            co_return;
        }
        if (device) {
            onEndpointVerified(service, *device, fp, false);
            co_return;
        }
        // Other paths, such as a multicast announcement, may have listed the peer during the
        // hello; the remaining addresses then need no try.
        if (fp && !fp->isEmpty()) {
            const auto listed = m_registry.findDeviceByFingerprint(*fp);
            if (listed && listed->port == service.port && candidates.contains(listed->ip)) {
                onEndpointVerified(service, *listed, fp, true);
                co_return;
            }
        }
    }
    log(QStringLiteral("[mDNS] Could not verify any endpoint for %1 in %2")
            .arg(logSafe(service.name), candidates.join(QLatin1Char(','))));
}

void MdnsPresenceService::onEndpointVerified(const MdnsService& service, const Device& device,
                                             const std::optional<QString>& fp, bool reused) {
    const QString name = logSafe(service.name);
    if (service.port != device.port) {
        log(QStringLiteral("[mDNS] %1 advertised port %2, but reported %3")
                .arg(name)
                .arg(service.port)
                .arg(device.port));
    }
    // The advertised fingerprint, normalized by onServiceResolved, goes before the one the device
    // reported. The address and port, however, are those of the device, not of the service record.
    const QString fingerprint = fp.value_or(device.fingerprint);
    m_verified[service.name] = VerifiedEndpoint{device.ip, device.port, fingerprint};
    log(QStringLiteral("[mDNS] %1 %2 at %3:%4")
            .arg(reused ? QStringLiteral("Using known endpoint") : QStringLiteral("Verified"), name,
                 device.ip)
            .arg(device.port));
    m_registry.markSeenByMdns(fingerprint);
}

// Acts only on names with a verified endpoint from the current browse. The peer is not removed
// here; the checker is told which endpoint was lost and decides.
void MdnsPresenceService::onServiceLost(const MdnsService& service, int generation) {
    if (generation != m_generation) {
        return;
    }
    const auto it = m_verified.find(service.name);
    if (it == m_verified.end()) {
        return;
    }
    // Copied, because the erase below ends the life of the map entry.
    const VerifiedEndpoint endpoint = it->second;
    m_verified.erase(it);
    log(QStringLiteral("[mDNS] Lost %1 at %2").arg(logSafe(service.name), endpoint.ip));
    m_checker.markEndpointLost(endpoint.fingerprint, endpoint.ip, endpoint.port);
}

} // namespace tavrimex
