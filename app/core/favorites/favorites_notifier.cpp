#include "core/favorites/favorites_notifier.h"

#include "core/async/detach.h"
#include "core/favorites/favorites_store.h"
#include "core/identity/pem.h"

#include <QTimer>

#include <algorithm>
#include <functional>

namespace tavrimex {

FavoritesNotifier::FavoritesNotifier(PersistenceService persistence, QObject* parent,
                                     std::chrono::milliseconds updateWriteGap)
    : ValueHolder<FavoriteList>({}, parent), m_persistence(std::move(persistence)),
      m_updateWriteGap(updateWriteGap) {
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
    m_openBatch.reset();
    return m_queue.enqueue<void>([this, favorite = std::move(action.favorite)]() -> QCoro::Task<> {
        return commit(addOrReplaceFavorite(state(), favorite));
    });
}

QCoro::Task<> FavoritesNotifier::dispatch(UpdateFavoriteAction action) {
    action.fingerprint = normalizeFingerprint(action.fingerprint);
    if (m_queue.pending() == 0 && !updateFavoriteFromPeer(state(), action)) {
        // Most reports tell nothing new: they are answered at once, with no write to wait for.
        co_return;
    }
    if (m_openBatch) {
        m_openBatch->updates.push_back(std::move(action));
        const SharedResult<> stored = m_openBatch->stored;
        co_await stored;
        co_return;
    }
    auto batch = std::make_shared<UpdateBatch>();
    batch->updates.push_back(std::move(action));
    m_openBatch = batch;
    const SharedResult<> stored = batch->stored;
    std::function<QCoro::Task<>()> job = [this, batch] { return writeUpdates(batch); };
    detach(m_queue.enqueue<void>(std::move(job)));
    co_await stored;
}

QCoro::Task<> FavoritesNotifier::dispatch(RemoveFavoriteAction action) {
    const QString fingerprint = normalizeFingerprint(action.fingerprint);
    m_openBatch.reset();
    return m_queue.enqueue<void>(
        [this, fingerprint]() -> QCoro::Task<> { return commit(removeFavorite(state(), fingerprint)); });
}

QCoro::Task<> FavoritesNotifier::dispatch(MoveFavoriteAction action) {
    m_openBatch.reset();
    return m_queue.enqueue<void>(
        [this, action]() -> QCoro::Task<> { return commit(moveFavorite(state(), action.from, action.to)); });
}

QCoro::Task<> FavoritesNotifier::waitFor(std::chrono::milliseconds wait) {
    // A timer of this holder's: when it goes, the batch waiting here is not resumed into it.
    SharedResult<> done;
    QTimer::singleShot(wait, this, [done]() mutable { done.setValue(); });
    co_await done;
}

QCoro::Task<> FavoritesNotifier::writeUpdates(std::shared_ptr<UpdateBatch> batch) {
    using Clock = std::chrono::steady_clock;
    const auto gap = std::chrono::ceil<std::chrono::milliseconds>(m_nextUpdateWrite - Clock::now());
    QCoro::Task<> turn = waitFor(std::max(gap, std::chrono::milliseconds(0)));
    co_await turn;
    if (m_openBatch == batch) {
        m_openBatch.reset(); // what comes from now on goes into the next write
    }
    FavoriteList list = state();
    bool changed = false;
    for (const UpdateFavoriteAction& update : batch->updates) {
        if (std::optional<FavoriteList> next = updateFavoriteFromPeer(list, update)) {
            list = std::move(*next);
            changed = true;
        }
    }
    const auto started = Clock::now();
    try {
        if (changed) {
            // A named task: GCC 12 mishandles a temporary argument inside a co_await expression.
            QCoro::Task<> written = commit(std::move(list));
            co_await written;
        }
    } catch (...) {
        batch->stored.setError(std::current_exception());
    }
    const auto finished = Clock::now();
    if (changed) {
        // After a slow write the gap grows, so these writes hold the disk a fifth of the time at most.
        m_nextUpdateWrite = finished + std::max<Clock::duration>(m_updateWriteGap, 4 * (finished - started));
    }
    batch->stored.setValue();
}

int FavoritesNotifier::allowedActionsFor(const std::optional<QString>& fingerprint, const QString& ip) const {
    std::optional<QString> normalized;
    if (fingerprint) {
        normalized = normalizeFingerprint(*fingerprint);
    }
    return tavrimex::allowedActionsFor(state(), normalized, ip);
}

} // namespace tavrimex
