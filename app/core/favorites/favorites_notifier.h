#pragma once

#include "core/async/serial_queue.h"
#include "core/async/shared_result.h"
#include "core/favorites/favorite_actions.h"
#include "core/persistence/persistence_service.h"
#include "core/state_holder.h"

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <vector>

namespace tavrimex {

// The shortest time between two writes of what peers report about themselves.
inline constexpr std::chrono::milliseconds kFavoriteUpdateWriteGap{1000};

// Holds the paired devices in the user's order. The list changes only through the four
// actions; each writes the whole new list and makes it the state only when the write
// succeeded. Actions run one after another in dispatch order, each on the list the one
// before it left, so two overlapping changes never lose one of them.
//
// Peers' updates come in bursts (many paired peers come online at once, and every hello,
// heartbeat answer and announcement reports a record) and every write rewrites and syncs the
// whole store, so they go to the store together, as the refusals' history entries do: an
// update after a quiet spell waits one turn of the loop, and updates that come while that write
// waits or runs, or within the gap after it, wait and go together into the next write. Each
// caller is answered once its own update is stored (or its write failed); an update that
// changes nothing is answered at once. An update never overtakes an action dispatched before
// it: after any other action a new batch begins.
//
// Fingerprints are lower-case hex by definition; every fingerprint entering here (from the
// store, a peer or the user) is lower-cased first, so that exact and case-free comparisons
// elsewhere agree.
class FavoritesNotifier : public ValueHolder<FavoriteList> {
public:
    explicit FavoritesNotifier(PersistenceService persistence, QObject* parent = nullptr,
                               std::chrono::milliseconds updateWriteGap = kFavoriteUpdateWriteGap);

    QCoro::Task<> dispatch(AddFavoriteAction action);
    QCoro::Task<> dispatch(UpdateFavoriteAction action);
    QCoro::Task<> dispatch(RemoveFavoriteAction action);
    // Fails with std::out_of_range, changing nothing, when an index lies outside the list.
    QCoro::Task<> dispatch(MoveFavoriteAction action);

    // The mask this installation grants the peer (see allowedActionsFor).
    int allowedActionsFor(const std::optional<QString>& fingerprint, const QString& ip) const;

    // Completes when every action dispatched so far has finished.
    QCoro::Task<> drain() { return m_queue.drain(); }

private:
    struct UpdateBatch {
        std::vector<UpdateFavoriteAction> updates;
        SharedResult<> stored;
    };

    QCoro::Task<> commit(std::optional<FavoriteList> next);
    QCoro::Task<> writeUpdates(std::shared_ptr<UpdateBatch> batch);
    QCoro::Task<> waitFor(std::chrono::milliseconds wait);

    PersistenceService m_persistence;
    QStringList m_undecodable;
    SerialQueue m_queue;
    std::chrono::milliseconds m_updateWriteGap;
    // The batch later updates still join: queued as the last job and not yet taken.
    std::shared_ptr<UpdateBatch> m_openBatch;
    std::chrono::steady_clock::time_point m_nextUpdateWrite{};
};

} // namespace tavrimex
