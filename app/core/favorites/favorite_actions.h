#pragma once

#include "core/records/device.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavrimex {

using FavoriteList = QList<FavoriteDevice>;

// Adds a paired device, or replaces in place the first entry with its fingerprint.
struct AddFavoriteAction {
    FavoriteDevice favorite;
};

// Fresh data a peer reported about itself. `allowedPowerActions` is what the peer lets
// this installation do.
struct UpdateFavoriteAction {
    QString fingerprint;
    QString alias;
    QString ip;
    int port = 0;
    bool allowWakeOnLan = true;
    std::optional<QStringList> macAddresses;
    int allowedPowerActions = kDefaultAllowedActions;
};

// Removes every entry with the fingerprint.
struct RemoveFavoriteAction {
    QString fingerprint;
};

// Moves the entry at `from` so that it ends at `to`.
struct MoveFavoriteAction {
    int from = 0;
    int to = 0;
};

// The pure list transformations behind the four actions. Fingerprints are compared
// exactly; the notifier lower-cases them where they enter.
FavoriteList addOrReplaceFavorite(const FavoriteList& list, const FavoriteDevice& favorite);
// None when nothing is to change (no such entry, or the report matches what is stored).
std::optional<FavoriteList> updateFavoriteFromPeer(const FavoriteList& list,
                                                   const UpdateFavoriteAction& update);
FavoriteList removeFavorite(const FavoriteList& list, const QString& fingerprint);
// Throws std::out_of_range when an index lies outside the list.
FavoriteList moveFavorite(const FavoriteList& list, int from, int to);

// The mask this installation grants a peer: by fingerprint when one is given, else by
// address; 1022 when no favourite matches.
int allowedActionsFor(const FavoriteList& list, const std::optional<QString>& fingerprint, const QString& ip);

// Null and null are equal, null and a list are not, lists compare element by element.
bool listsEqual(const std::optional<QStringList>& a, const std::optional<QStringList>& b);

} // namespace tavrimex
