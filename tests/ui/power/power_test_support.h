#pragma once

#include "core/records/device.h"

#include <QString>
#include <QStringList>

namespace tavrimex::test {

// A paired favourite (pairId set unless `paired` is false).
FavoriteDevice favoriteOf(const QString& alias, DeviceType type, const QString& fingerprint,
                          bool paired = true);
// An online peer as the registry lists it.
Device deviceOf(const QString& alias, DeviceType type, const QString& fingerprint, const QString& ip);

} // namespace tavrimex::test
