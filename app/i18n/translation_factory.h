#pragma once

#include "i18n/app_locale.h"
#include "i18n/language_units.h"
#include "translations.h"

#include <QCoroTask>

#include <memory>

namespace tavrimex {

// A new translation object of the language, at once, with no plural rule and no
// overrides. Throws LanguageUnitError when the language's unit is not loaded yet.
std::unique_ptr<Translations> buildTranslations(AppLocale locale, const LanguageUnits& units);

// Loads the language's unit first (English has none), then builds its object with the
// given plural rule and overrides. Throws LanguageUnitError when the unit cannot be loaded.
QCoro::Task<std::unique_ptr<Translations>>
loadTranslations(AppLocale locale, LanguageUnits& units, PluralRule cardinalResolver, QVariantMap overrides);
inline QCoro::Task<std::unique_ptr<Translations>> loadTranslations(AppLocale locale, LanguageUnits& units,
                                                                   PluralRule cardinalResolver) {
    return loadTranslations(locale, units, std::move(cardinalResolver), QVariantMap());
}
inline QCoro::Task<std::unique_ptr<Translations>> loadTranslations(AppLocale locale, LanguageUnits& units) {
    return loadTranslations(locale, units, PluralRule(), QVariantMap());
}

} // namespace tavrimex
