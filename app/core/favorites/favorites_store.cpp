/*
 * Converts the paired devices between records and the JSON texts kept under one store key. Loading
 * sorts the texts into decoded favourites and unreadable ones; the caller must hand the latter
 * back on each save, since saving replaces the whole stored list.
 */
#include "core/favorites/favorites_store.h"

#include "core/identity/pem.h"
#include "core/persistence/persistence_logging.h"
#include "core/persistence/persistence_service.h"
#include "core/persistence/store_keys.h"

namespace tavrimex {

QString favoriteToJson(const FavoriteDevice& favorite) {
    return QString::fromUtf8(json::dump(toJson(favorite)));
}

LoadedFavorites loadFavoriteDevices(const PersistenceService& persistence) {
    LoadedFavorites loaded;
    const auto texts = persistence.store().getStringList(QString::fromLatin1(store_keys::kDevices));
    if (!texts) {
        return loaded;
    }
    for (const QString& text : *texts) {
        // The try sits inside the loop, so one unreadable entry does not cost the others.
        try {
            FavoriteDevice favorite = favoriteDeviceFromJson(json::parse(text.toUtf8()));
            favorite.fingerprint = normalizeFingerprint(favorite.fingerprint);
            loaded.favorites.push_back(std::move(favorite));
        } catch (const MappingError& e) {
            qCWarning(lcPersistence).noquote()
                << QStringLiteral("A stored paired device cannot be read (%1); keeping it unchanged")
                       .arg(QString::fromUtf8(e.what()));
            loaded.undecodable.push_back(text);
        }
    }
    return loaded;
}

QCoro::Task<> saveFavoriteDevices(const PersistenceService& persistence, const FavoriteList& list,
                                  const QStringList& undecodable) {
    QStringList texts;
    texts.reserve(list.size() + undecodable.size());
    for (const FavoriteDevice& favorite : list) {
        texts.push_back(favoriteToJson(favorite));
    }
    // Unreadable texts move to the end: a stored [A, bad, B] is written back as [A, B, bad].
    texts += undecodable;
    // All texts are built before the store's task is returned, so neither list argument has to
    // outlive this call.
    return persistence.store().setStringList(QString::fromLatin1(store_keys::kDevices), texts);
}

} // namespace tavrimex
