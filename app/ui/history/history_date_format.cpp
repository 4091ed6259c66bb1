/*
 * Builds three ICU formatters once per language and uses them to turn a QDateTime into a date
 * followed by a time. The constructor resolves the locale, asks one pattern generator for a
 * pattern per skeleton and gives the formatters the same time zone. shortText and longText both go
 * through format(), which picks the time formatter. A formatter that could not be built stays
 * null, and format() checks for that and falls back to a fixed Qt pattern.
 */
#include "ui/history/history_date_format.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace tavrimex {

namespace {

// Both sides hold UTF-16, so the code units are taken over without conversion; the length counts
// units, not characters.
icu::UnicodeString toUnicode(const QString& text) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

QString fromUnicode(const icu::UnicodeString& text) {
    // ICU's buffer need not end in a zero, so the length has to go along.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// A formatter for the best pattern of a skeleton in that locale; null when ICU refuses.
std::unique_ptr<icu::SimpleDateFormat> formatterFor(icu::DateTimePatternGenerator& generator,
                                                    const icu::Locale& locale, const char* skeleton,
                                                    const icu::TimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    // A skeleton names the fields wanted, not their order: "yMd" becomes day first in German and
    // month first in US English, and "j" takes the locale's own hour cycle.
    const icu::UnicodeString pattern =
        generator.getBestPattern(icu::UnicodeString(skeleton, -1, US_INV), status);
    if (U_FAILURE(status)) {
        return nullptr;
    }
    auto formatter = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status)) {
        return nullptr;
    }
    // The formatter keeps its own copy of the zone, so one zone serves all three and may die with
    // the constructor.
    formatter->setTimeZone(zone);
    return formatter;
}

} // namespace

struct HistoryDateFormat::Formats {
    std::unique_ptr<icu::SimpleDateFormat> date;
    std::unique_ptr<icu::SimpleDateFormat> time;
    std::unique_ptr<icu::SimpleDateFormat> timeWithSeconds;
};

HistoryDateFormat::HistoryDateFormat(const QString& languageTag, const std::optional<QString>& timeZoneId)
    : m_languageTag(languageTag), m_formats(std::make_unique<Formats>()) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(languageTag.toStdString(), status);
    if (U_FAILURE(status) || locale.isBogus()) {
        locale = icu::Locale::getRoot();
    }
    // ICU calls do nothing when handed a status that already holds an error, so without this reset
    // a bad language tag would also stop the generator for the root locale.
    status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !generator) {
        return;
    }
    std::unique_ptr<icu::TimeZone> zone(timeZoneId ? icu::TimeZone::createTimeZone(toUnicode(*timeZoneId))
                                                   : icu::TimeZone::createDefault());
    m_formats->date = formatterFor(*generator, locale, "yMd", *zone);
    m_formats->time = formatterFor(*generator, locale, "jm", *zone);
    m_formats->timeWithSeconds = formatterFor(*generator, locale, "jms", *zone);
}

// Defined here because deleting Formats through the unique_ptr needs its full type, which the
// header only declares.
HistoryDateFormat::~HistoryDateFormat() = default;

QString HistoryDateFormat::shortText(const QDateTime& when) const {
    return format(when, false);
}

QString HistoryDateFormat::longText(const QDateTime& when) const {
    return format(when, true);
}

QString HistoryDateFormat::format(const QDateTime& when, bool withSeconds) const {
    const icu::SimpleDateFormat* time =
        withSeconds ? m_formats->timeWithSeconds.get() : m_formats->time.get();
    if (!m_formats->date || !time) {
        // ICU had no data for this language: an unambiguous form beats none.
        return when.toLocalTime().toString(withSeconds ? QStringLiteral("yyyy-MM-dd HH:mm:ss")
                                                       : QStringLiteral("yyyy-MM-dd HH:mm"));
    }
    // Milliseconds since the epoch in UTC: the formatter's zone decides the clock shown, not the
    // zone `when` carries.
    const UDate ms = UDate(when.toMSecsSinceEpoch());
    icu::UnicodeString date;
    icu::UnicodeString clock;
    m_formats->date->format(ms, date);
    time->format(ms, clock);
    return fromUnicode(date) + QLatin1Char(' ') + fromUnicode(clock);
}

} // namespace tavrimex
