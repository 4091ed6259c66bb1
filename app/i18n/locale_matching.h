#pragma once

#include "i18n/app_locale.h"

#include <QStringList>

namespace tavrimex {

// The value for a stored tag: language code (2-3 lower-case letters), optional script
// (4 letters) and optional country (2 upper-case letters or 3 digits), joined by "-" or
// "_". Any other shape, or an unsupported language, gives en. With a country given, or
// with Chinese and no script, the first value of the language wins (zh-TW -> zhHans).
AppLocale matchLocaleTag(const QString& tag);

// The current form of a withdrawn language code ("in" -> "id", "iw" -> "he", ...);
// other codes unchanged.
QString currentLanguageCode(const QString& code);

// The nearest value to the device's preferred locales (most preferred first): the first
// locale that matches a further language, or an English locale, decides; else en.
AppLocale matchDeviceLocales(const QStringList& preferredTags);

} // namespace tavrimex
