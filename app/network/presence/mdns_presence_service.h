#pragma once

#include "core/async/lifetime_token.h"
#include "core/async/shared_operation.h"
#include "network/mdns/mdns_backend.h"
#include "network/presence/presence_ports.h"

#include <QCoroTask>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tavrimex {

class NearbyDevicesNotifier;
class PresenceChecker;

// An endpoint of a service name that a hello confirmed.
struct VerifiedEndpoint {
    QString ip;
    int port = 0;
    QString fingerprint;
};

// Advertises this installation as a DNS-SD service and browses for the others: a resolved
// service's most promising IPv4 address is confirmed by a hello before the peer counts as
// seen, and a lost service makes the registry re-check that peer. Starts are shared by
// concurrent callers, stops wait for a start in progress, and a browse generation drops
// late results of a stopped discovery. No failure reaches a caller; each is logged.
// (Named apart from the backend's MdnsService record of a discovered service.)
class MdnsPresenceService {
public:
    // localIps gives NetworkState's addresses; refreshAddresses republishes the stack's
    // own address records after a network change (may be empty).
    MdnsPresenceService(PresenceEnvironment& environment, NearbyDevicesNotifier& registry,
                        PresenceChecker& checker, MdnsBackend& backend, std::function<QStringList()> localIps,
                        std::function<void()> refreshAddresses = {});
    ~MdnsPresenceService();
    MdnsPresenceService(const MdnsPresenceService&) = delete;
    MdnsPresenceService& operator=(const MdnsPresenceService&) = delete;

    QCoro::Task<> advertise(int port);
    QCoro::Task<> stopAdvertising();
    QCoro::Task<> browse();
    QCoro::Task<> stopBrowsing();
    // The network changed: the stack's address records follow it.
    void refreshAddresses();

    bool isAdvertising() const { return m_broadcast != nullptr; }
    bool isBrowsing() const { return m_discovery != nullptr; }
    std::optional<VerifiedEndpoint> verifiedEndpoint(const QString& serviceName) const;

private:
    QCoro::Task<> startAdvertising(int port);
    QCoro::Task<> startBrowsing();
    QCoro::Task<> runStep(QCoro::Task<> step, QString name);
    QCoro::Task<> resolveService(MdnsService service);
    QCoro::Task<> onServiceResolved(MdnsService service, QString ownFingerprint, int generation);
    QCoro::Task<> verifyResolvedService(MdnsService service, std::optional<QString> fp, int generation);
    void onEndpointVerified(const MdnsService& service, const Device& device,
                            const std::optional<QString>& fp, bool reused);
    void onServiceLost(const MdnsService& service, int generation);
    void log(const QString& line) { m_env.appendNetworkLog(line); }

    PresenceEnvironment& m_env;
    NearbyDevicesNotifier& m_registry;
    PresenceChecker& m_checker;
    MdnsBackend& m_backend;
    std::function<QStringList()> m_localIps;
    std::function<void()> m_refreshAddresses;

    std::unique_ptr<MdnsBroadcast> m_broadcast;
    QString m_advertisedName;
    SharedOperation<> m_advertiseStart;
    std::unique_ptr<MdnsDiscovery> m_discovery;
    SharedOperation<> m_browseStart;
    int m_generation = 0;
    std::map<QString, VerifiedEndpoint> m_verified;
    std::map<QString, SharedOperation<>> m_inFlight;
    LifetimeToken m_lifetime;
};

} // namespace tavrimex
