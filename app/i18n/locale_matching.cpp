/*
 * Turns locale tags into supported AppLocale values: parseTag splits and checks a tag, then
 * matchParsed picks the value. A stored tag is parsed as written, while device tags first have
 * their language part lower-cased and mapped from withdrawn codes, and are tried in order of
 * preference. A tag that cannot be used raises no error; en is the answer when nothing matches.
 */
#include "i18n/locale_matching.h"

#include <QHash>
#include <QRegularExpression>

namespace tavrimex {

namespace {

struct ParsedTag {
    QString language;
    QString script;
    QString country;
};

bool isLetters(const QString& s) {
    for (QChar c : s) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) {
            return false;
        }
    }
    return true;
}

std::optional<ParsedTag> parseTag(const QString& tag) {
    static const QRegularExpression separator(QStringLiteral("[-_]"));
    const QStringList parts = tag.split(separator);
    if (parts.isEmpty() || parts.size() > 3) {
        return std::nullopt;
    }
    ParsedTag parsed;
    const QString& language = parts[0];
    if (language.size() < 2 || language.size() > 3 || !isLetters(language) ||
        language != language.toLower()) {
        return std::nullopt;
    }
    parsed.language = language;
    // Script and country are both optional but keep their order: "zh-Hant-TW" fills all three
    // fields, while in "zh-TW" the two-letter part fails the script test and is tried as the
    // country.
    int next = 1;
    if (next < parts.size() && parts[next].size() == 4 && isLetters(parts[next])) {
        const QString& s = parts[next];
        parsed.script = s.left(1).toUpper() + s.mid(1).toLower();
        ++next;
    }
    if (next < parts.size()) {
        const QString& c = parts[next];
        static const QRegularExpression country(QStringLiteral("^(?:[A-Z]{2}|[0-9]{3})$"));
        if (!country.match(c).hasMatch()) {
            return std::nullopt;
        }
        parsed.country = c;
        ++next;
    }
    if (next != parts.size()) {
        return std::nullopt;
    }
    return parsed;
}

AppLocale matchParsed(const ParsedTag& tag) {
    // Without a country the script must agree too, and an absent script agrees only with a value
    // that has none. A tag with a country skips this pass, so its script is not compared.
    if (tag.country.isEmpty()) {
        for (AppLocale locale : AppLocaleUtils::locales()) {
            if (languageCode(locale) == tag.language && scriptCode(locale) == tag.script) {
                return locale;
            }
        }
    }
    for (AppLocale locale : AppLocaleUtils::locales()) {
        if (languageCode(locale) == tag.language) {
            return locale; // the only one, or the first of several (zhHans)
        }
    }
    return AppLocale::en;
}

} // namespace

AppLocale matchLocaleTag(const QString& tag) {
    const auto parsed = parseTag(tag);
    return parsed ? matchParsed(*parsed) : AppLocale::en;
}

QString currentLanguageCode(const QString& code) {
    static const QHash<QString, QString> withdrawn = {
        {QStringLiteral("in"), QStringLiteral("id")}, {QStringLiteral("iw"), QStringLiteral("he")},
        {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")}, {QStringLiteral("sh"), QStringLiteral("sr")}};
    return withdrawn.value(code, code);
}

AppLocale matchDeviceLocales(const QStringList& preferredTags) {
    static const QRegularExpression separator(QStringLiteral("[-_]"));
    for (const QString& tag : preferredTags) {
        QStringList parts = tag.split(separator);
        if (parts.isEmpty()) {
            continue;
        }
        // Lower-cased first because both the table of withdrawn codes and parseTag accept the
        // language in lower case only.
        parts[0] = currentLanguageCode(parts[0].toLower());
        const auto parsed = parseTag(parts.join(u'-'));
        if (!parsed) {
            continue;
        }
        const AppLocale match = matchParsed(*parsed);
        // matchParsed also answers en for an unsupported language, so en counts only when the tag
        // itself says "en". With "xx" before "de", "xx" is passed over and "de" decides.
        if (match != AppLocale::en || parsed->language == QLatin1String("en")) {
            return match;
        }
    }
    return AppLocale::en;
}

} // namespace tavrimex
