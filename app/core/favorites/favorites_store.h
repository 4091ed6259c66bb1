#pragma once

#include "core/favorites/favorite_actions.h"

#include <QCoroTask>
#include <QStringList>

namespace tavrimex {

class PersistenceService;

// The stored list as read: the decoded favourites in stored order, and the texts that did
// not decode, kept so that saving never drops a pairing it could not read.
struct LoadedFavorites {
    FavoriteList favorites;
    QStringList undecodable;
};

// The JSON text of one favourite, in the stored key order.
QString favoriteToJson(const FavoriteDevice& favorite);

// Reads "devices" (absent: empty). Fingerprints are lower-cased as they are read.
LoadedFavorites loadFavoriteDevices(const PersistenceService& persistence);

// Writes the list to "devices", followed by the texts that could not be decoded.
QCoro::Task<> saveFavoriteDevices(const PersistenceService& persistence, const FavoriteList& list,
                                  const QStringList& undecodable);
inline QCoro::Task<> saveFavoriteDevices(const PersistenceService& persistence, const FavoriteList& list) {
    return saveFavoriteDevices(persistence, list, QStringList());
}

} // namespace tavrimex
