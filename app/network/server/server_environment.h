#pragma once

#include "core/desktop/ui_port.h"
#include "core/history/power_history_entry.h"
#include "core/providers/ui_text.h"
#include "core/records/device.h"
#include "core/records/device_type.h"
#include "core/records/power_action.h"
#include "network/power/local_power.h"
#include "network/protocol/register_dto.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// What the server needs from the rest of the app, as small interfaces. The provider
// container implements them with the real holders (settings, identity, favourites,
// registry, history, network log, notices, UI), this computer's power part implements
// its own (network/power/local_power.h); tests use fakes.

namespace tavrimex {

// The settings the server reads, taken afresh on each use.
struct ServerSettings {
    QString deviceName;
    int port = 41285;
    bool allowWakeOnLan = true;
    bool blockUnpaired = false;
    bool mdnsScan = true;
    // The token the show route compares; a setting whose default is the application token.
    QString showToken;
};

class ServerSettingsSource {
public:
    virtual ~ServerSettingsSource() = default;
    virtual ServerSettings serverSettings() const = 0;
};

// This installation's identity and self-description.
struct ServerIdentity {
    // PEM texts of the PKCS#1 private key and of the certificate.
    QByteArray privateKeyPem;
    QByteArray certificatePem;
    // certificateHash: lower-case hex SHA-1 of the DER certificate.
    QString fingerprint;
};

class ThisInstallation {
public:
    virtual ~ThisInstallation() = default;
    virtual ServerIdentity identity() const = 0;
    // The model text of this installation's DeviceInfo.
    virtual QString deviceModel() const = 0;
    // This computer's MAC addresses, read afresh.
    virtual QCoro::Task<QStringList> macAddresses() = 0;
};

// Paired devices and the nearby-device registry.
class PeerDirectory {
public:
    virtual ~PeerDirectory() = default;
    // The registry's discoverable flag.
    virtual bool isDiscoverable() const = 0;
    // The favourite whose `id` equals the identifier, exactly.
    virtual std::optional<FavoriteDevice> favoriteById(const QString& id) const = 0;
    // The favourite whose fingerprint equals the given one, exactly.
    virtual std::optional<FavoriteDevice> favoriteByFingerprint(const QString& fingerprint) const = 0;
    // A peer said hello: upsertDevice(device), then UpdateFavoriteAction with the device's
    // fingerprint, alias, ip and port and the description's allowWakeOnLan, macAddresses
    // and allowedPowerActions, awaited.
    virtual QCoro::Task<> acceptHello(Device device, RegisterDto description) = 0;
    // Background contact-back of a peer that announced itself through GET info.
    virtual void contactAnnouncingPeer(const QString& ip, int port,
                                       const std::optional<QString>& fingerprint) = 0;
    // AddFavoriteAction: stores (or replaces) the favourite of its fingerprint, awaited;
    // throws when the store fails.
    virtual QCoro::Task<> storeFavorite(FavoriteDevice favorite) = 0;
    // RemoveFavoriteAction of the fingerprint, awaited.
    virtual QCoro::Task<> removeFavorite(QString fingerprint) = 0;
};

class NetworkLogSink {
public:
    virtual ~NetworkLogSink() = default;
    // appendNetworkLog: one line to the network log and the "Network" logger.
    virtual void appendNetworkLog(const QString& line) = 0;
};

// Where the power routes write their incoming history entries (recordPowerHistory, which
// writes only while saving history is on).
class PowerHistorySink {
public:
    virtual ~PowerHistorySink() = default;
    // Adds the entries in one write, as if each were recorded in list order; throws the
    // store's error when the write fails.
    virtual QCoro::Task<> recordIncoming(QList<PowerHistoryEntry> entries) = 0;
};

// Notices for the user (UiNotice, built by power_notices.h) and the one localized word
// the power routes' error bodies use.
class PowerNotices {
public:
    virtual ~PowerNotices() = default;
    virtual void postInfo(UiText text) = 0;
    virtual void postError(UiText text) = 0;
    // powerTab.actions.<action> in the current language
    virtual QString actionLabel(PowerAction action) const = 0;
};

// Sends this installation's UDP "exit" announcement so that peers stop expecting it; the
// multicast service, through the assembly.
class ExitAnnouncer {
public:
    virtual ~ExitAnnouncer() = default;
    // Completes when the announcement has been sent; may throw.
    virtual QCoro::Task<> sendExitAnnouncement() = 0;
};

// mDNS advertising and browsing beside the running server.
class MdnsControl {
public:
    virtual ~MdnsControl() = default;
    virtual void startAdvertising(int port) = 0;
    virtual void startBrowsing() = 0;
    virtual QCoro::Task<> stopAdvertising() = 0;
    virtual QCoro::Task<> stopBrowsing() = 0;
};

// Everything the server uses, not owned; every pointer must outlive the server notifier.
// The notifier reads the settings, the identity and mDNS itself and hands each controller
// the ports it uses (PairingPorts, PowerPorts).
struct ServerEnvironment {
    ServerSettingsSource* settings = nullptr;
    ThisInstallation* installation = nullptr;
    PeerDirectory* peers = nullptr;
    NetworkLogSink* networkLog = nullptr;
    PowerHistorySink* history = nullptr;
    PowerNotices* notices = nullptr;
    LocalPower* host = nullptr;
    KeepAwakeControl* keepAwake = nullptr;
    // No announcement before a going-away action when null.
    ExitAnnouncer* exitAnnouncer = nullptr;
    // The window is brought up for the show route and a pairing request; none when null.
    UiPort* ui = nullptr;
    // No advertising or browsing when null.
    MdnsControl* mdns = nullptr;
};

// What the pairing controller uses (info, hello, pair, show).
struct PairingPorts {
    ServerSettingsSource* settings = nullptr;
    ThisInstallation* installation = nullptr;
    PeerDirectory* peers = nullptr;
    NetworkLogSink* networkLog = nullptr;
    UiPort* ui = nullptr;
};

// What the power controller uses (power requests, display and keep-awake queries).
struct PowerPorts {
    PeerDirectory* peers = nullptr;
    NetworkLogSink* networkLog = nullptr;
    PowerHistorySink* history = nullptr;
    PowerNotices* notices = nullptr;
    LocalPower* host = nullptr;
    KeepAwakeControl* keepAwake = nullptr;
    ExitAnnouncer* exitAnnouncer = nullptr;
};

// Each controller's slice of the server's environment.
inline PairingPorts pairingPorts(const ServerEnvironment& env) {
    return PairingPorts{env.settings, env.installation, env.peers, env.networkLog, env.ui};
}
inline PowerPorts powerPorts(const ServerEnvironment& env) {
    return PowerPorts{env.peers, env.networkLog, env.history,      env.notices,
                      env.host,  env.keepAwake,  env.exitAnnouncer};
}

} // namespace tavrimex
