#include "async_test.h"
#include "i18n/duration_format.h"
#include "i18n/translation_factory.h"

#include <gtest/gtest.h>

namespace tavrimex {
namespace {

using namespace std::chrono_literals;

// The parts stand one blank apart, except in a language that writes units side by side
// (Japanese without a gap), and the counts take the language's own digits (Arabic-Indic in
// Arabic); Chinese keeps the gap its catalogue sets between count and unit.
TEST(DurationFormat, KeepAwakeDurationByTheLanguagesRules) {
    LanguageUnits units;
    Translations en;
    auto de = test::runTask(loadTranslations(AppLocale::de, units));
    auto ja = test::runTask(loadTranslations(AppLocale::ja, units, defaultPluralRule));
    auto ar = test::runTask(loadTranslations(AppLocale::ar, units, defaultPluralRule));
    auto zhHans = test::runTask(loadTranslations(AppLocale::zhHans, units, defaultPluralRule));
    auto zhHant = test::runTask(loadTranslations(AppLocale::zhHant, units, defaultPluralRule));
    struct Case {
        qint64 seconds;
        const char16_t* en;
        const char16_t* de;
        const char16_t* ja;
        const char16_t* ar;
        const char16_t* zhHans;
        const char16_t* zhHant;
    };
    const Case cases[] = {
        {5400, u"1 hr 30 min", u"1 Std. 30 Min.", u"1時間30分", u"١ س ٣٠ د", u"1 小时 30 分钟",
         u"1 小時 30 分鐘"},
        {3600, u"1 hr", u"1 Std.", u"1時間", u"١ س", u"1 小时", u"1 小時"},
        {30, u"1 min", u"1 Min.", u"1分", u"١ د", u"1 分钟", u"1 分鐘"}, // rounds half away from zero
        {29, u"1 min", u"1 Min.", u"1分", u"١ د", u"1 分钟", u"1 分鐘"}, // never below one minute
        {0, u"1 min", u"1 Min.", u"1分", u"١ د", u"1 分钟", u"1 分鐘"},
        {-120, u"1 min", u"1 Min.", u"1分", u"١ د", u"1 分钟", u"1 分鐘"},
        {89, u"1 min", u"1 Min.", u"1分", u"١ د", u"1 分钟", u"1 分鐘"},
        {90, u"2 min", u"2 Min.", u"2分", u"٢ د", u"2 分钟", u"2 分鐘"},
        // 59.5 minutes round up to the hour.
        {3570, u"1 hr", u"1 Std.", u"1時間", u"١ س", u"1 小时", u"1 小時"},
        {7260, u"2 hr 1 min", u"2 Std. 1 Min.", u"2時間1分", u"٢ س ١ د", u"2 小时 1 分钟", u"2 小時 1 分鐘"},
        // Counts of two digits, each digit in the language's own.
        {42300, u"11 hr 45 min", u"11 Std. 45 Min.", u"11時間45分", u"١١ س ٤٥ د", u"11 小时 45 分钟",
         u"11 小時 45 分鐘"},
        {86400, u"24 hr", u"24 Std.", u"24時間", u"٢٤ س", u"24 小时", u"24 小時"},
    };
    // What a reader sees: the joiners that keep a count with its unit draw nothing.
    const auto seen = [](const Translations& t, qint64 seconds) {
        return formatKeepAwakeDuration(t, seconds).remove(QChar(0x2060)).replace(QChar(QChar::Nbsp), u' ');
    };
    for (const Case& c : cases) {
        EXPECT_EQ(seen(en, c.seconds), QString::fromUtf16(c.en)) << c.seconds;
        EXPECT_EQ(seen(*de, c.seconds), QString::fromUtf16(c.de)) << c.seconds;
        EXPECT_EQ(seen(*ja, c.seconds), QString::fromUtf16(c.ja)) << c.seconds;
        EXPECT_EQ(seen(*ar, c.seconds), QString::fromUtf16(c.ar)) << c.seconds;
        EXPECT_EQ(seen(*zhHans, c.seconds), QString::fromUtf16(c.zhHans)) << c.seconds;
        EXPECT_EQ(seen(*zhHant, c.seconds), QString::fromUtf16(c.zhHant)) << c.seconds;
    }
    // The joiners themselves: a no-break space, or a word joiner where the unit follows the
    // count closely.
    EXPECT_EQ(formatKeepAwakeDuration(en, 5400), QStringLiteral("1\u00A0hr 30\u00A0min"));
    EXPECT_EQ(formatKeepAwakeDuration(*ja, 90), QStringLiteral("2\u2060分"));
    EXPECT_EQ(formatKeepAwakeDuration(*ar, 90), QString::fromUtf16(u"٢\u00A0د"));
    // The plural keys themselves keep the decimal digits; only the composed duration localises.
    EXPECT_EQ(ar->duration().minutes(30), QStringLiteral("30 د"));
}

TEST(DurationFormat, ItalianHoursUseTheOneForm) {
    LanguageUnits units;
    auto it = test::runTask(loadTranslations(AppLocale::it, units));
    EXPECT_EQ(formatKeepAwakeDuration(*it, 3600 + 600), QStringLiteral("1\u00A0ora 10\u00A0min"));
    EXPECT_EQ(formatKeepAwakeDuration(*it, 7200), QStringLiteral("2\u00A0ore"));
}

TEST(DurationFormat, KeepAwakeRemaining) {
    EXPECT_EQ(formatKeepAwakeRemaining(0ms), QStringLiteral("00:00"));
    EXPECT_EQ(formatKeepAwakeRemaining(-5s), QStringLiteral("00:00"));
    EXPECT_EQ(formatKeepAwakeRemaining(59999ms), QStringLiteral("00:59"));
    EXPECT_EQ(formatKeepAwakeRemaining(65s), QStringLiteral("01:05"));
    EXPECT_EQ(formatKeepAwakeRemaining(3599s), QStringLiteral("59:59"));
    EXPECT_EQ(formatKeepAwakeRemaining(3600s), QStringLiteral("1:00:00"));
    EXPECT_EQ(formatKeepAwakeRemaining(3600s + 5min + 9s), QStringLiteral("1:05:09"));
    EXPECT_EQ(formatKeepAwakeRemaining(86400s), QStringLiteral("24:00:00"));
    EXPECT_EQ(formatKeepAwakeRemaining(std::chrono::hours(1000)), QStringLiteral("24:00:00"));
}

// The countdown takes the language's digits too, as its durations and dates do; languages
// writing 0-9 keep them.
TEST(DurationFormat, KeepAwakeRemainingInTheLanguagesDigits) {
    LanguageUnits units;
    Translations en;
    auto ar = test::runTask(loadTranslations(AppLocale::ar, units, defaultPluralRule));
    auto ja = test::runTask(loadTranslations(AppLocale::ja, units, defaultPluralRule));
    ASSERT_TRUE(ar && ja);
    const std::chrono::milliseconds left = 3600s + 5min + 9s;
    EXPECT_EQ(formatKeepAwakeRemaining(en, left), QStringLiteral("1:05:09"));
    EXPECT_EQ(formatKeepAwakeRemaining(*ja, left), QStringLiteral("1:05:09"));
    EXPECT_EQ(formatKeepAwakeRemaining(*ar, left), QString::fromUtf16(u"١:٠٥:٠٩"));
    EXPECT_EQ(formatKeepAwakeRemaining(*ar, 42s), QString::fromUtf16(u"٠٠:٤٢"));
    EXPECT_EQ(withLanguageDigits(*ar, QStringLiteral("Desk 10")), QString::fromUtf16(u"Desk ١٠"));
}

} // namespace
} // namespace tavrimex
