#include "i18n/duration_format.h"

#include "translations.h"

#include <unicode/listformatter.h>
#include <unicode/locid.h>
#include <unicode/numsys.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

namespace tavrimex {

namespace {

// A day is the longest keep-awake; the cap keeps the hour count well inside int.
constexpr qint64 kMaxRemainingSeconds = 86400;

QString twoDigits(qint64 value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// What a language writes a duration with: the digits of its default numbering system (the
// ones its dates take) and whether it writes units side by side.
struct DurationRules {
    std::array<QString, 10> digits;
    bool westernDigits = true;
    // Its narrow unit-list pattern joins two units with nothing between them.
    bool unitsSideBySide = false;
};

DurationRules buildRules(AppLocale appLocale) {
    DurationRules rules;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(languageTag(appLocale).toStdString(), status);
    if (U_FAILURE(status) || locale.isBogus()) {
        return rules;
    }
    status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberingSystem> numbers(icu::NumberingSystem::createInstance(locale, status));
    if (U_SUCCESS(status) && numbers && !numbers->isAlgorithmic() && numbers->getRadix() == 10 &&
        numbers->getDescription().countChar32() == 10) {
        const icu::UnicodeString description = numbers->getDescription();
        int32_t index = 0;
        for (QString& digit : rules.digits) {
            const UChar32 c = description.char32At(index);
            digit = QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
            index = description.moveIndex32(index, 1);
        }
        rules.westernDigits = rules.digits[0] == QLatin1String("0");
    }
    status = U_ZERO_ERROR;
    const std::unique_ptr<icu::ListFormatter> join(
        icu::ListFormatter::createInstance(locale, ULISTFMT_TYPE_UNITS, ULISTFMT_WIDTH_NARROW, status));
    if (U_SUCCESS(status) && join) {
        const icu::UnicodeString items[] = {icu::UnicodeString(u'A'), icu::UnicodeString(u'B')};
        icu::UnicodeString out;
        join->format(items, 2, out, status);
        rules.unitsSideBySide = U_SUCCESS(status) && out == icu::UnicodeString(u"AB");
    }
    return rules;
}

// Built once per language on first use; the formatter is only read afterwards.
const DurationRules& rulesFor(AppLocale locale) {
    static std::array<std::once_flag, kAppLocaleCount> once;
    static std::array<DurationRules, kAppLocaleCount> rules;
    const auto index = static_cast<size_t>(locale);
    std::call_once(once[index], [&] { rules[index] = buildRules(locale); });
    return rules[index];
}

constexpr QChar kWordJoiner(0x2060);

// A count and its unit never part at a line's end ("41 | λεπ." reads as two things): the
// blank between them becomes a no-break space (Qt breaks a line after every ordinary space,
// a word joiner beside it or not), and a unit written close to its count ("5分") gets a word
// joiner. No no-break space ever stands between two counts, where right-to-left text would
// take it for a number separator.
QString keptWithItsUnit(QString part, const QString& count) {
    const qsizetype at = part.indexOf(count);
    if (at < 0) {
        return part;
    }
    const qsizetype after = at + count.size();
    if (after < part.size()) {
        if (part.at(after) == u' ') {
            part[after] = QChar(QChar::Nbsp);
        } else if (part.at(after) != kWordJoiner) {
            part.insert(after, kWordJoiner);
        }
    }
    return part;
}

// A part as the catalogue writes it ("30 د"), its count in the language's digits ("٣٠ د"),
// held to its unit.
QString withDigits(const DurationRules& rules, QString part, int count) {
    const QString western = QString::number(count);
    part = keptWithItsUnit(std::move(part), western);
    if (rules.westernDigits) {
        return part;
    }
    QString local;
    for (const QChar c : western) {
        local += rules.digits[size_t(c.unicode() - u'0')];
    }
    return part.replace(western, local);
}

// The parts stand one blank apart, hours first, except in a language that writes units side by
// side with nothing between them (Japanese "1時間30分"): its own unit-list pattern tells. The
// pattern's other separators (a comma, an "and") are not taken: the blank is the app's rule.
// A language whose catalogue sets its counts apart from the units ("1 小时") keeps the blank
// between the parts too, never closer than a count to its unit.
QString joinParts(const DurationRules& rules, const QString& hours, const QString& minutes) {
    const auto setApart = [](const QString& part) {
        return part.contains(u' ') || part.contains(QChar(QChar::Nbsp));
    };
    if (rules.unitsSideBySide && !setApart(hours) && !setApart(minutes)) {
        return hours + minutes;
    }
    return hours + u' ' + minutes;
}

} // namespace

QString formatKeepAwakeDuration(const Translations& translations, qint64 seconds) {
    // llround rounds half away from zero; the bound keeps the count within int.
    constexpr qint64 kMaxMinutes = std::numeric_limits<int>::max();
    const qint64 minutes =
        std::clamp<qint64>(std::llround(static_cast<double>(seconds) / 60.0), 1, kMaxMinutes);
    const int hours = static_cast<int>(minutes / 60);
    const int rest = static_cast<int>(minutes % 60);
    const DurationRules& rules = rulesFor(translations.meta().locale);
    const QString hoursText =
        hours > 0 ? withDigits(rules, translations.duration().hours(hours), hours) : QString();
    const QString minutesText =
        rest > 0 || hours == 0 ? withDigits(rules, translations.duration().minutes(rest), rest) : QString();
    if (hoursText.isEmpty()) {
        return minutesText;
    }
    if (minutesText.isEmpty()) {
        return hoursText;
    }
    return joinParts(rules, hoursText, minutesText);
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

QString formatKeepAwakeRemaining(const Translations& translations, std::chrono::milliseconds remaining) {
    return withLanguageDigits(translations, formatKeepAwakeRemaining(remaining));
}

QString withLanguageDigits(const Translations& translations, const QString& text) {
    return withLanguageDigits(translations.meta().locale, text);
}

QString withLanguageDigits(AppLocale locale, const QString& text) {
    const DurationRules& rules = rulesFor(locale);
    if (rules.westernDigits) {
        return text;
    }
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            out += rules.digits[size_t(c.unicode() - u'0')];
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace tavrimex
