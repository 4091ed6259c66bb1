#include "core/favorites/favorites_notifier.h"

#include "core/favorites/favorites_store.h"
#include "core/identity/pem.h"

namespace tavrimex {

FavoritesNotifier::FavoritesNotifier(PersistenceService persistence, QObject* parent)
    : ValueHolder<FavoriteList>({}, parent), m_persistence(std::move(persistence)) {
    LoadedFavorites loaded = loadFavoriteDevices(m_persistence);
    m_undecodable = std::move(loaded.undecodable);
    publish(std::move(loaded.favorites));
}

QCoro::Task<> FavoritesNotifier::commit(std::optional<FavoriteList> next) {
    if (!next) {
        co_return;
    }
    co_await saveFavoriteDevices(m_persistence, *next, m_undecodable);
    publish(std::move(*next));
}

// The dispatchers are plain functions handing the job to the queue, so that no lambda
// temporary is a job: the GCC 12 coroutine rules in the README.
QCoro::Task<> FavoritesNotifier::dispatch(AddFavoriteAction action) {
    action.favorite.fingerprint = normalizeFingerprint(action.favorite.fingerprint);
    return m_queue.enqueue<void>([this, favorite = std::move(action.favorite)]() -> QCoro::Task<> {
        return commit(addOrReplaceFavorite(state(), favorite));
    });
}

QCoro::Task<> FavoritesNotifier::dispatch(UpdateFavoriteAction action) {
    action.fingerprint = normalizeFingerprint(action.fingerprint);
    return m_queue.enqueue<void>([this, update = std::move(action)]() -> QCoro::Task<> {
        return commit(updateFavoriteFromPeer(state(), update));
    });
}

QCoro::Task<> FavoritesNotifier::dispatch(RemoveFavoriteAction action) {
    const QString fingerprint = normalizeFingerprint(action.fingerprint);
    return m_queue.enqueue<void>(
        [this, fingerprint]() -> QCoro::Task<> { return commit(removeFavorite(state(), fingerprint)); });
}

QCoro::Task<> FavoritesNotifier::dispatch(MoveFavoriteAction action) {
    return m_queue.enqueue<void>(
        [this, action]() -> QCoro::Task<> { return commit(moveFavorite(state(), action.from, action.to)); });
}

int FavoritesNotifier::allowedActionsFor(const std::optional<QString>& fingerprint, const QString& ip) const {
    std::optional<QString> normalized;
    if (fingerprint) {
        normalized = normalizeFingerprint(*fingerprint);
    }
    return tavrimex::allowedActionsFor(state(), normalized, ip);
}

} // namespace tavrimex
