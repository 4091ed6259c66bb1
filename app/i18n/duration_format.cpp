#include "i18n/duration_format.h"

#include "translations.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrimex {

namespace {

// A day is the longest keep-awake; the cap keeps the hour count well inside int.
constexpr qint64 kMaxRemainingSeconds = 86400;

QString twoDigits(qint64 value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString formatKeepAwakeDuration(const Translations& translations, qint64 seconds) {
    // llround rounds half away from zero; the bound keeps the count within int.
    constexpr qint64 kMaxMinutes = std::numeric_limits<int>::max();
    const qint64 minutes =
        std::clamp<qint64>(std::llround(static_cast<double>(seconds) / 60.0), 1, kMaxMinutes);
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    QStringList parts;
    if (hours > 0) {
        parts.append(translations.duration().hours(static_cast<int>(hours)));
    }
    if (rest > 0 || hours == 0) {
        parts.append(translations.duration().minutes(static_cast<int>(rest)));
    }
    return parts.join(u' ');
}

QString formatKeepAwakeRemaining(std::chrono::milliseconds remaining) {
    const qint64 total = std::clamp<qint64>(
        std::chrono::duration_cast<std::chrono::seconds>(remaining).count(), 0, kMaxRemainingSeconds);
    const qint64 hours = total / 3600;
    const qint64 minutes = (total % 3600) / 60;
    const qint64 seconds = total % 60;
    const QString tail = twoDigits(minutes) + u':' + twoDigits(seconds);
    return hours > 0 ? QString::number(hours) + u':' + tail : tail;
}

} // namespace tavrimex
