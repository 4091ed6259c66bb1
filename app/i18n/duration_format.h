#pragma once

#include "i18n/app_locale.h"

#include <QString>

#include <chrono>

namespace tavrimex {

class Translations;

// A keep-awake duration: the seconds as whole minutes (rounded half away from zero, at
// least 1), written with duration.hours when there is a whole hour and duration.minutes for
// the remaining minutes when there are any or no hour. The language's own rules put the two
// parts together: its unit-list pattern joins them ("1 hr 30 min", "1時間30分",
// "1 Std., 30 Min.", "١ س و٣٠ د") and its numbering system writes the counts, the same
// digits its dates take.
QString formatKeepAwakeDuration(const Translations& translations, qint64 seconds);

// Remaining keep-awake time in whole seconds, negative read as 0 and capped at 86400:
// "mm:ss", with "h:" in front from one hour on ("1:05:09").
QString formatKeepAwakeRemaining(std::chrono::milliseconds remaining);
// The same in the language's own digits, like its durations and dates ("١:٠٥:٠٩" in Arabic).
QString formatKeepAwakeRemaining(const Translations& translations, std::chrono::milliseconds remaining);

// The decimal digits 0-9 of a text written in the digits of the language's numbering system
// (the ones its dates take); other characters unchanged.
QString withLanguageDigits(const Translations& translations, const QString& text);
QString withLanguageDigits(AppLocale locale, const QString& text);

} // namespace tavrimex
