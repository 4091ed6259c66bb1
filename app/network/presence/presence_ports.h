#pragma once

#include "core/favorites/favorite_actions.h"
#include "core/records/device.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// What discovery needs from the rest of the app, as small interfaces. The provider
// container implements them with the real holders (settings, server, identity,
// favourites, network log) and the API client; tests use fakes or a real client.

namespace tavrimex {

// The two probes of a peer. Both give the peer's Device, or none on any failure
// (time-out, refused connection, TLS failure, another fingerprint than the expected one,
// a malformed answer); they do not throw for a peer's fault.
class PeerProber {
public:
    virtual ~PeerProber() = default;
    // GET info without announcing this installation.
    virtual QCoro::Task<std::optional<Device>> probeInfo(QString ip, int port,
                                                         std::optional<QString> expectedFingerprint) = 0;
    // POST hello with this installation's RegisterDto.
    virtual QCoro::Task<std::optional<Device>> sendHello(QString ip, int port,
                                                         std::optional<QString> expectedFingerprint) = 0;
};

// The settings discovery reads, taken afresh on each use.
struct DiscoverySettings {
    QString deviceName;
    int port = 41285;
    bool mdnsScan = true;
    bool multicastScan = true;
    bool fullNetScan = true;
    std::optional<QString> scanIpRange;
    QString multicastGroup = QStringLiteral("224.0.0.192");
    // Used when set to 1..65535; otherwise announcements go to `port`.
    std::optional<int> multicastPort;
};

// Settings, the running server, identity, favourites and the network log.
class PresenceEnvironment {
public:
    virtual ~PresenceEnvironment() = default;
    virtual DiscoverySettings discoverySettings() const = 0;
    // The running HTTPS server's port; none while the server is stopped.
    virtual std::optional<int> runningServerPort() const = 0;
    // certificateHash of this installation's identity.
    virtual QString ownFingerprint() const = 0;
    virtual FavoriteList favorites() const = 0;
    // Dispatches UpdateFavoriteAction; completes when the favourites took it.
    virtual QCoro::Task<> updateFavorite(UpdateFavoriteAction update) = 0;
    // appendNetworkLog: one line to the network log.
    virtual void appendNetworkLog(const QString& line) = 0;
};

// The multicast port: the dedicated setting when it is a valid port, else the server port setting.
int multicastPortOf(const DiscoverySettings& settings);

// UpdateFavoriteAction with the fresh data a peer reported about itself.
UpdateFavoriteAction favoriteUpdateFrom(const Device& device);

} // namespace tavrimex
