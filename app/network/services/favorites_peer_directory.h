#pragma once

#include "network/server/server_environment.h"

namespace tavrimex {

class FavoritesNotifier;
class NearbyRegistryPort;

// The server's view of paired devices and of the nearby-device registry: favourites come
// from the favourites holder; registry operations go to the registry. Without a registry
// (tests of the server alone) only the favourites part is done, and that is logged, so a
// hello still refreshes a paired device.
class FavoritesPeerDirectory : public PeerDirectory {
public:
    // Both must outlive the directory; the registry may be null.
    FavoritesPeerDirectory(FavoritesNotifier& favorites, NearbyRegistryPort* registry);

    // Without a registry nothing limits discovery, so the installation answers as
    // discoverable (the registry's own first state).
    bool isDiscoverable() const override;
    std::optional<FavoriteDevice> favoriteById(const QString& id) const override;
    std::optional<FavoriteDevice> favoriteByFingerprint(const QString& fingerprint) const override;
    QCoro::Task<> acceptHello(Device device, RegisterDto description) override;
    void contactAnnouncingPeer(const QString& ip, int port,
                               const std::optional<QString>& fingerprint) override;
    QCoro::Task<> storeFavorite(FavoriteDevice favorite) override;
    QCoro::Task<> removeFavorite(QString fingerprint) override;

private:
    void logDetached(const QString& what) const;

    FavoritesNotifier& m_favorites;
    NearbyRegistryPort* m_registry;
};

} // namespace tavrimex
