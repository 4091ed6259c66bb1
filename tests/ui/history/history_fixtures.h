/*
 * Builds history entries and paired favourites for tests out of fixed values, so that a test
 * passes what it varies and then changes the returned object.
 */
#pragma once

#include "core/history/power_history_entry.h"
#include "core/records/device.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tavrimex::test {

// A history entry with what most tests vary; the rest as a recorded entry has it.
inline PowerHistoryEntry entry(const QString& id, std::optional<QString> fingerprint,
                               std::optional<QString> alias = std::nullopt,
                               std::optional<DeviceType> type = std::nullopt) {
    PowerHistoryEntry e;
    e.id = id;
    e.action = PowerAction::lock;
    // A fingerprint means a peer, so the entry becomes outgoing; std::nullopt makes it local. This
    // never yields incoming: a test that needs it must set the direction on the result.
    e.direction = fingerprint ? PowerHistoryDirection::outgoing : PowerHistoryDirection::local;
    e.result = PowerHistoryResult::performed;
    e.timestamp = QDateTime(QDate(2025, 3, 14), QTime(8, 5, 9), Qt::UTC);
    e.fingerprint = std::move(fingerprint);
    e.alias = std::move(alias);
    e.deviceType = type;
    return e;
}

inline FavoriteDevice favorite(const QString& fingerprint, const QString& alias,
                               std::optional<QString> editedAlias = std::nullopt,
                               DeviceType type = DeviceType::linux) {
    FavoriteDevice f;
    // Both ids derive from the fingerprint: "aa" gives "id-aa" and "pair-aa". The favourite
    // therefore starts out paired; reset pairId for an unpaired one.
    f.id = QStringLiteral("id-") + fingerprint;
    f.fingerprint = fingerprint;
    f.ip = QStringLiteral("127.0.0.2");
    f.port = 41285;
    f.alias = alias;
    f.editedAlias = std::move(editedAlias);
    f.deviceType = type;
    f.pairId = QStringLiteral("pair-") + fingerprint;
    return f;
}

} // namespace tavrimex::test
