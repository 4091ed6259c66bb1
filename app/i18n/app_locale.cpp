/*
 * Describes each app language in one table row and derives its codes, tag and Qt locale from
 * there. The numeric value of an AppLocale is its row number, so the enum and the table must keep
 * the same order. Looking up a tag builds the tag of each locale and compares, so the format is
 * defined in languageTag alone.
 */
#include "i18n/app_locale.h"

#include <array>

namespace tavrimex {

namespace {

struct LocaleInfo {
    const char* name;
    const char* language;
    // Empty where the language needs no script to tell it apart; languageTag then adds no hyphen.
    const char* script;
    QLocale::Language qtLanguage;
    QLocale::Script qtScript;
};

// Too many rows fail to compile, but too few do not: the rest would be zero-filled, with null text
// pointers.
constexpr std::array<LocaleInfo, kAppLocaleCount> kLocales{{
    {"en", "en", "", QLocale::English, QLocale::AnyScript},
    {"ar", "ar", "", QLocale::Arabic, QLocale::AnyScript},
    {"cs", "cs", "", QLocale::Czech, QLocale::AnyScript},
    {"de", "de", "", QLocale::German, QLocale::AnyScript},
    {"el", "el", "", QLocale::Greek, QLocale::AnyScript},
    {"es", "es", "", QLocale::Spanish, QLocale::AnyScript},
    {"fi", "fi", "", QLocale::Finnish, QLocale::AnyScript},
    {"fr", "fr", "", QLocale::French, QLocale::AnyScript},
    {"id", "id", "", QLocale::Indonesian, QLocale::AnyScript},
    {"it", "it", "", QLocale::Italian, QLocale::AnyScript},
    {"ja", "ja", "", QLocale::Japanese, QLocale::AnyScript},
    {"ko", "ko", "", QLocale::Korean, QLocale::AnyScript},
    {"nl", "nl", "", QLocale::Dutch, QLocale::AnyScript},
    {"pl", "pl", "", QLocale::Polish, QLocale::AnyScript},
    {"pt", "pt", "", QLocale::Portuguese, QLocale::AnyScript},
    {"ro", "ro", "", QLocale::Romanian, QLocale::AnyScript},
    {"ru", "ru", "", QLocale::Russian, QLocale::AnyScript},
    {"sv", "sv", "", QLocale::Swedish, QLocale::AnyScript},
    {"tr", "tr", "", QLocale::Turkish, QLocale::AnyScript},
    {"uk", "uk", "", QLocale::Ukrainian, QLocale::AnyScript},
    {"zhHans", "zh", "Hans", QLocale::Chinese, QLocale::SimplifiedHanScript},
    {"zhHant", "zh", "Hant", QLocale::Chinese, QLocale::TraditionalHanScript},
}};

const LocaleInfo& info(AppLocale locale) {
    return kLocales[static_cast<size_t>(locale)];
}

} // namespace

QString languageCode(AppLocale locale) {
    return QString::fromLatin1(info(locale).language);
}

QString scriptCode(AppLocale locale) {
    return QString::fromLatin1(info(locale).script);
}

// zhHant joins "zh" and "Hant" to "zh-Hant", while de stays "de".
QString languageTag(AppLocale locale) {
    const QString script = scriptCode(locale);
    return script.isEmpty() ? languageCode(locale) : languageCode(locale) + u'-' + script;
}

// Not unique: zhHans and zhHant both give "ZH".
QString shortCode(AppLocale locale) {
    return languageCode(locale).toUpper();
}

QString appLocaleName(AppLocale locale) {
    return QString::fromLatin1(info(locale).name);
}

QString appLocaleText(AppLocale locale) {
    return QStringLiteral("AppLocale.") + appLocaleName(locale);
}

// Exact match on the tag, so the row name "zhHant" finds nothing.
std::optional<AppLocale> appLocaleFromTag(const QString& tag) {
    for (AppLocale locale : AppLocaleUtils::locales()) {
        if (languageTag(locale) == tag) {
            return locale;
        }
    }
    return std::nullopt;
}

QLocale toQLocale(AppLocale locale) {
    const LocaleInfo& i = info(locale);
    return QLocale(i.qtLanguage, i.qtScript, QLocale::AnyTerritory);
}

// Filled once on the first call by casting 0 up to kAppLocaleCount - 1, which relies on enum
// values that run from 0 without gaps.
const QList<AppLocale>& AppLocaleUtils::locales() {
    static const QList<AppLocale> all = [] {
        QList<AppLocale> list;
        for (int i = 0; i < kAppLocaleCount; ++i) {
            list.append(static_cast<AppLocale>(i));
        }
        return list;
    }();
    return all;
}

} // namespace tavrimex
