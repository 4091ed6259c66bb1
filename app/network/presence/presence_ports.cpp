/*
 * Picks the port for multicast from the settings and copies a peer's reported data into a
 * favourite update, leaving both inputs unchanged.
 */
#include "network/presence/presence_ports.h"

namespace tavrimex {

int multicastPortOf(const DiscoverySettings& settings) {
    // An unset value, 0 or 70000 falls through to the server port; 65535 is still taken.
    if (settings.multicastPort && *settings.multicastPort >= 1 && *settings.multicastPort <= 65535) {
        return *settings.multicastPort;
    }
    return settings.port;
}

UpdateFavoriteAction favoriteUpdateFrom(const Device& device) {
    UpdateFavoriteAction update;
    update.fingerprint = device.fingerprint;
    update.alias = device.alias;
    update.ip = device.ip;
    update.port = device.port;
    update.allowWakeOnLan = device.allowWakeOnLan;
    update.macAddresses = device.macAddresses;
    update.allowedPowerActions = device.allowedPowerActions;
    return update;
}

} // namespace tavrimex
