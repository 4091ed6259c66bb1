/*
 * Creates the translation object for a language, either at once or after loading the language's
 * unit. Both ways end in construct, which maps each locale to its class and hands over the plural
 * rule and overrides. A unit has to be loaded before construct runs; requireLoaded enforces this
 * by throwing, and loadTranslations skips both the load and the check for English.
 */
#include "i18n/translation_factory.h"

namespace tavrimex {

namespace {

// English is the base class Translations itself; the other languages are classes returned through
// a pointer to it. The switch has no default, so a compiler that warns about unhandled enum values
// points at a newly added locale. A value without a case reaches the throw at the end.
std::unique_ptr<Translations> construct(AppLocale locale, PluralRule rule, QVariantMap overrides) {
    switch (locale) {
    case AppLocale::en:
        return std::make_unique<Translations>(std::move(rule), std::move(overrides));
    case AppLocale::ar:
        return std::make_unique<TranslationsAr>(std::move(rule), std::move(overrides));
    case AppLocale::cs:
        return std::make_unique<TranslationsCs>(std::move(rule), std::move(overrides));
    case AppLocale::de:
        return std::make_unique<TranslationsDe>(std::move(rule), std::move(overrides));
    case AppLocale::el:
        return std::make_unique<TranslationsEl>(std::move(rule), std::move(overrides));
    case AppLocale::es:
        return std::make_unique<TranslationsEs>(std::move(rule), std::move(overrides));
    case AppLocale::fi:
        return std::make_unique<TranslationsFi>(std::move(rule), std::move(overrides));
    case AppLocale::fr:
        return std::make_unique<TranslationsFr>(std::move(rule), std::move(overrides));
    case AppLocale::id:
        return std::make_unique<TranslationsId>(std::move(rule), std::move(overrides));
    case AppLocale::it:
        return std::make_unique<TranslationsIt>(std::move(rule), std::move(overrides));
    case AppLocale::ja:
        return std::make_unique<TranslationsJa>(std::move(rule), std::move(overrides));
    case AppLocale::ko:
        return std::make_unique<TranslationsKo>(std::move(rule), std::move(overrides));
    case AppLocale::nl:
        return std::make_unique<TranslationsNl>(std::move(rule), std::move(overrides));
    case AppLocale::pl:
        return std::make_unique<TranslationsPl>(std::move(rule), std::move(overrides));
    case AppLocale::pt:
        return std::make_unique<TranslationsPt>(std::move(rule), std::move(overrides));
    case AppLocale::ro:
        return std::make_unique<TranslationsRo>(std::move(rule), std::move(overrides));
    case AppLocale::ru:
        return std::make_unique<TranslationsRu>(std::move(rule), std::move(overrides));
    case AppLocale::sv:
        return std::make_unique<TranslationsSv>(std::move(rule), std::move(overrides));
    case AppLocale::tr:
        return std::make_unique<TranslationsTr>(std::move(rule), std::move(overrides));
    case AppLocale::uk:
        return std::make_unique<TranslationsUk>(std::move(rule), std::move(overrides));
    case AppLocale::zhHans:
        return std::make_unique<TranslationsZhHans>(std::move(rule), std::move(overrides));
    case AppLocale::zhHant:
        return std::make_unique<TranslationsZhHant>(std::move(rule), std::move(overrides));
    }
    throw LanguageUnitError("unknown language");
}

void requireLoaded(AppLocale locale, const LanguageUnits& units) {
    if (!units.isLoaded(locale)) {
        throw LanguageUnitError(
            ("the language unit " + languageTag(locale) + " is not loaded").toStdString());
    }
}

} // namespace

std::unique_ptr<Translations> buildTranslations(AppLocale locale, const LanguageUnits& units) {
    requireLoaded(locale, units);
    // The empty rule makes plural keys use the built-in rule of their language.
    return construct(locale, {}, {});
}

// The locale, rule and overrides are taken by value and so live in the coroutine while it waits.
// units is a reference and must stay alive until the task has finished.
QCoro::Task<std::unique_ptr<Translations>>
loadTranslations(AppLocale locale, LanguageUnits& units, PluralRule cardinalResolver, QVariantMap overrides) {
    if (locale != AppLocale::en) {
        co_await units.load(locale);
        // Checked again after the wait, so a load that returns without the unit being loaded ends
        // in an error instead of an object.
        requireLoaded(locale, units);
    }
    co_return construct(locale, std::move(cardinalResolver), std::move(overrides));
}

} // namespace tavrimex
