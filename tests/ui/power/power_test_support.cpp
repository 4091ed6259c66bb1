/*
 * Builds device records for the power tests from the few values a case varies; fields not set here
 * keep their defaults, and a test changes them on the returned copy.
 */
#include "power_test_support.h"

namespace tavrimex::test {

FavoriteDevice favoriteOf(const QString& alias, DeviceType type, const QString& fingerprint, bool paired) {
    FavoriteDevice f;
    f.id = QStringLiteral("id-") + alias;
    f.fingerprint = fingerprint;
    f.ip = QStringLiteral("192.0.2.10");
    f.port = 41285;
    f.alias = alias;
    f.deviceType = type;
    if (paired) {
        // Derived from the alias, like the id, so favourites with equal aliases share both.
        f.pairId = QStringLiteral("pair-") + alias;
    }
    return f;
}

Device deviceOf(const QString& alias, DeviceType type, const QString& fingerprint, const QString& ip) {
    Device d;
    d.ip = ip;
    d.port = 41285;
    d.fingerprint = fingerprint;
    d.alias = alias;
    d.deviceType = type;
    return d;
}

} // namespace tavrimex::test
