#pragma once

#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

namespace tavrimex {

// The 22 languages of the catalogue, in the order of every language list of the app.
enum class AppLocale {
    en,
    ar,
    cs,
    de,
    el,
    es,
    fi,
    fr,
    id,
    it,
    ja,
    ko,
    nl,
    pl,
    pt,
    ro,
    ru,
    sv,
    tr,
    uk,
    zhHans,
    zhHant
};

inline constexpr int kAppLocaleCount = 22;

// Language code ("zh" for both Chinese values).
QString languageCode(AppLocale locale);
// Script code ("Hans", "Hant"), empty for the others.
QString scriptCode(AppLocale locale);
// Language code, then "-" and the script code where there is one: "pt", "zh-Hant".
QString languageTag(AppLocale locale);
// The badge of the language picker: "EN", ..., "ZH" for both Chinese values.
QString shortCode(AppLocale locale);
// Value name as written in code: "zhHans".
QString appLocaleName(AppLocale locale);
// "AppLocale.zhHans"
QString appLocaleText(AppLocale locale);
// The value whose tag is exactly this text, or none.
std::optional<AppLocale> appLocaleFromTag(const QString& tag);
// The toolkit locale of the value: language and script, no country.
QLocale toQLocale(AppLocale locale);

// The base language and the list of all values in index order.
struct AppLocaleUtils {
    static constexpr AppLocale baseLocale = AppLocale::en;
    static const QList<AppLocale>& locales();
};

} // namespace tavrimex
