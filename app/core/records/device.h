#pragma once

#include "core/records/device_type.h"
#include "core/records/json_mapping.h"
#include "core/records/power_action.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <set>

namespace tavrimex {

// A peer as seen on the network.
struct Device {
    QString ip;
    int port = 0;
    QString fingerprint;
    QString alias;
    std::optional<QString> deviceModel;
    DeviceType deviceType = DeviceType::unknown;
    // Present only when the peer accepts being woken.
    std::optional<QStringList> macAddresses;
    // What the peer lets this installation do.
    int allowedPowerActions = kDefaultAllowedActions;
    bool allowWakeOnLan = true;

    bool operator==(const Device&) const = default;
};

Json toJson(const Device& device);
Device deviceFromJson(const Json& json);

// A paired device. `id` is what this side expects from the peer; `pairId` is what the
// peer expects from this side (absent until pairing completes).
struct FavoriteDevice {
    QString id;
    QString fingerprint;
    QString ip;
    int port = 0;
    QString alias;
    std::optional<QString> editedAlias;
    DeviceType deviceType = DeviceType::unknown;
    std::optional<QString> deviceModel;
    std::optional<QStringList> macAddresses;
    std::optional<QString> pairId;
    // What this installation lets the peer do.
    int allowedPowerActions = kDefaultAllowedActions;
    // What the peer lets this installation do.
    int remoteAllowedPowerActions = kDefaultAllowedActions;
    bool hideDevice = false;

    bool operator==(const FavoriteDevice&) const = default;

    // The name shown to the user: the edited alias when set, else the peer's own.
    QString displayName() const { return editedAlias.value_or(alias); }
};

Json toJson(const FavoriteDevice& favorite);
FavoriteDevice favoriteDeviceFromJson(const Json& json);

// The unique non-empty MAC addresses in stored order; an absent list counts as empty.
QStringList macAddressesOf(const std::optional<QStringList>& macAddresses);

// The Device of a paired device looked for at the given address.
Device deviceFromFavorite(const FavoriteDevice& favorite, const QString& ip);

// State of the nearby-device registry.
struct NearbyDevicesState {
    std::set<QString> runningIps;
    std::map<QString, Device> devices;
    bool scanningNow = false;
    bool discoverable = true;

    bool operator==(const NearbyDevicesState&) const = default;
};

Json toJson(const NearbyDevicesState& state);

} // namespace tavrimex
