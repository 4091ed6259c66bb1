/*
 * Computes the new list of paired devices for each kind of change, and looks up what a peer is
 * allowed to do. Each change works on a copy and returns it, leaving the caller's list as it was,
 * so the caller can store the result before adopting it.
 */
#include "core/favorites/favorite_actions.h"

#include <stdexcept>

namespace tavrimex {

namespace {

qsizetype indexOf(const FavoriteList& list, const QString& fingerprint) {
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].fingerprint == fingerprint) {
            return i;
        }
    }
    return -1;
}

} // namespace

FavoriteList addOrReplaceFavorite(const FavoriteList& list, const FavoriteDevice& favorite) {
    FavoriteList next = list;
    const qsizetype index = indexOf(list, favorite.fingerprint);
    if (index < 0) {
        next.push_back(favorite);
    } else {
        next[index] = favorite;
    }
    return next;
}

std::optional<FavoriteList> updateFavoriteFromPeer(const FavoriteList& list,
                                                   const UpdateFavoriteAction& update) {
    const qsizetype index = indexOf(list, update.fingerprint);
    if (index < 0) {
        return std::nullopt;
    }
    const FavoriteDevice& entry = list[index];
    std::optional<QStringList> macs;
    // Without wake-on-LAN the stored addresses are cleared. With it, reported addresses replace
    // them, and a report that carries none keeps the old ones.
    if (update.allowWakeOnLan) {
        macs = update.macAddresses ? update.macAddresses : entry.macAddresses;
    }
    // The compared fields are exactly those written below, so an empty answer means a write would
    // change nothing. The entry's own allowedPowerActions, which this installation grants, is left
    // alone: a peer's report cannot alter it.
    if (entry.alias == update.alias && entry.ip == update.ip && entry.port == update.port &&
        listsEqual(entry.macAddresses, macs) &&
        entry.remoteAllowedPowerActions == update.allowedPowerActions) {
        return std::nullopt;
    }
    FavoriteList next = list;
    FavoriteDevice& changed = next[index];
    changed.alias = update.alias;
    changed.ip = update.ip;
    changed.port = update.port;
    changed.macAddresses = macs;
    changed.remoteAllowedPowerActions = update.allowedPowerActions;
    return next;
}

FavoriteList removeFavorite(const FavoriteList& list, const QString& fingerprint) {
    FavoriteList next;
    for (const FavoriteDevice& favorite : list) {
        if (favorite.fingerprint != fingerprint) {
            next.push_back(favorite);
        }
    }
    return next;
}

FavoriteList moveFavorite(const FavoriteList& list, int from, int to) {
    // Checked before the move, because QList::move requires both indexes to be in range. Equal
    // indexes pass and give the same list back.
    if (from < 0 || to < 0 || from >= list.size() || to >= list.size()) {
        throw std::out_of_range("favourite index outside the list");
    }
    FavoriteList next = list;
    // Moving 0 to 2 in [A, B, C] gives [B, C, A].
    next.move(from, to);
    return next;
}

int allowedActionsFor(const FavoriteList& list, const std::optional<QString>& fingerprint,
                      const QString& ip) {
    for (const FavoriteDevice& favorite : list) {
        // A given fingerprint that matches nothing does not fall back to the address: the peer
        // gets the default mask even if a favourite has its ip. By address, the first match in
        // list order decides.
        if (fingerprint ? favorite.fingerprint == *fingerprint : favorite.ip == ip) {
            return favorite.allowedPowerActions;
        }
    }
    return kDefaultAllowedActions;
}

bool listsEqual(const std::optional<QStringList>& a, const std::optional<QStringList>& b) {
    // An empty list is still a list, so going from no addresses to an empty list counts as a
    // change.
    if (!a || !b) {
        return !a && !b;
    }
    return *a == *b;
}

} // namespace tavrimex
