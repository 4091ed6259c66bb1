#pragma once

#include "core/records/device.h"

#include <QString>

#include <optional>

namespace tavrimex {

// What the server needs of the nearby-device registry; RegistryBindings implements it over
// the registry, built before the server.
class NearbyRegistryPort {
public:
    virtual ~NearbyRegistryPort() = default;
    // The registry's discoverable flag.
    virtual bool isDiscoverable() const = 0;
    // Adds or refreshes a device that introduced itself.
    virtual void upsertDevice(const Device& device) = 0;
    // Background contact-back of a peer that announced itself; never fails.
    virtual void contactAnnouncingPeer(const QString& ip, int port,
                                       const std::optional<QString>& fingerprint) = 0;
};

} // namespace tavrimex
