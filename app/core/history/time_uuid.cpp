#include "core/history/time_uuid.h"

#include <uuid/uuid.h>

namespace tavrimex {

QString newTimeUuidHex() {
    uuid_t uuid;
    // libuuid takes the node from a random source (or the MAC address when uuidd serves
    // it) and keeps the clock sequence unique across calls.
    uuid_generate_time(uuid);
    char text[37];
    uuid_unparse_lower(uuid, text);
    QString hex = QString::fromLatin1(text);
    hex.remove(QLatin1Char('-'));
    return hex;
}

} // namespace tavrimex
