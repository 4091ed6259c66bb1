#pragma once

#include "core/async/serial_queue.h"
#include "core/favorites/favorite_actions.h"
#include "core/persistence/persistence_service.h"
#include "core/state_holder.h"

#include <QCoroTask>

namespace tavrimex {

// Holds the paired devices in the user's order. The list changes only through the four
// actions; each writes the whole new list and makes it the state only when the write
// succeeded. Actions run one after another in dispatch order, each on the list the one
// before it left, so two overlapping changes never lose one of them.
//
// Fingerprints are lower-case hex by definition; every fingerprint entering here (from the
// store, a peer or the user) is lower-cased first, so that exact and case-free comparisons
// elsewhere agree.
class FavoritesNotifier : public ValueHolder<FavoriteList> {
public:
    explicit FavoritesNotifier(PersistenceService persistence, QObject* parent = nullptr);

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
    QCoro::Task<> commit(std::optional<FavoriteList> next);

    PersistenceService m_persistence;
    QStringList m_undecodable;
    SerialQueue m_queue;
};

} // namespace tavrimex
