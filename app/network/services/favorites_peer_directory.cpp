/*
 * Answers the server's questions about paired peers by scanning the favourites state, and turns
 * its writes into actions dispatched to the favourites notifier. Registry work is passed on when a
 * registry was given; without one, the two registry writes are logged as skipped and the
 * discoverable question gets a fixed answer. No copy of the favourites is kept here, so each
 * lookup sees them as they are at that moment.
 */
#include "network/services/favorites_peer_directory.h"

#include "core/favorites/favorites_notifier.h"
#include "core/logging.h"
#include "network/services/nearby_registry_port.h"

namespace tavrimex {

FavoritesPeerDirectory::FavoritesPeerDirectory(FavoritesNotifier& favorites, NearbyRegistryPort* registry)
    : m_favorites(favorites), m_registry(registry) {}

// Writes the text unquoted and as it stands, so callers pass peer-supplied parts through logSafe
// first.
void FavoritesPeerDirectory::logDetached(const QString& what) const {
    qCInfo(lcNearbyDevices).noquote()
        << QStringLiteral("Nearby-device registry not attached; skipped ") + what;
}

bool FavoritesPeerDirectory::isDiscoverable() const {
    return m_registry ? m_registry->isDiscoverable() : true;
}

std::optional<FavoriteDevice> FavoritesPeerDirectory::favoriteById(const QString& id) const {
    for (const FavoriteDevice& favorite : m_favorites.state()) {
        if (favorite.id == id) {
            return favorite;
        }
    }
    return std::nullopt;
}

std::optional<FavoriteDevice>
FavoritesPeerDirectory::favoriteByFingerprint(const QString& fingerprint) const {
    for (const FavoriteDevice& favorite : m_favorites.state()) {
        // Exact, case-sensitive comparison: "ab12" does not find a favourite stored as "AB12".
        if (favorite.fingerprint == fingerprint) {
            return favorite;
        }
    }
    return std::nullopt;
}

// Takes its arguments by value because the coroutine can suspend in the dispatch, when a caller's
// references might already be gone.
QCoro::Task<> FavoritesPeerDirectory::acceptHello(Device device, RegisterDto description) {
    if (m_registry) {
        m_registry->upsertDevice(device);
    } else {
        logDetached(QStringLiteral("the device of a hello from ") + logSafe(device.ip));
    }
    // Identity and address come from the device, wake and power details from the description.
    UpdateFavoriteAction update;
    update.fingerprint = device.fingerprint;
    update.alias = device.alias;
    update.ip = device.ip;
    update.port = device.port;
    update.allowWakeOnLan = description.allowWakeOnLan;
    update.macAddresses = description.macAddresses;
    update.allowedPowerActions = description.allowedPowerActions;
    co_await m_favorites.dispatch(std::move(update));
}

void FavoritesPeerDirectory::contactAnnouncingPeer(const QString& ip, int port,
                                                   const std::optional<QString>& fingerprint) {
    if (m_registry) {
        m_registry->contactAnnouncingPeer(ip, port, fingerprint);
        return;
    }
    logDetached(QStringLiteral("the contact-back of %1:%2").arg(logSafe(ip)).arg(port));
}

QCoro::Task<> FavoritesPeerDirectory::storeFavorite(FavoriteDevice favorite) {
    AddFavoriteAction add{std::move(favorite)};
    co_await m_favorites.dispatch(std::move(add));
}

QCoro::Task<> FavoritesPeerDirectory::removeFavorite(QString fingerprint) {
    RemoveFavoriteAction remove{std::move(fingerprint)};
    co_await m_favorites.dispatch(std::move(remove));
}

} // namespace tavrimex
