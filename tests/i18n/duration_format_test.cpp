#include "async_test.h"
#include "i18n/duration_format.h"
#include "i18n/translation_factory.h"

#include <gtest/gtest.h>

namespace tavrimex {
namespace {

using namespace std::chrono_literals;

TEST(DurationFormat, KeepAwakeDurationInThreeLanguages) {
    LanguageUnits units;
    Translations en;
    auto de = test::runTask(loadTranslations(AppLocale::de, units));
    auto ja = test::runTask(loadTranslations(AppLocale::ja, units, defaultPluralRule));
    struct Case {
        qint64 seconds;
        const char16_t* en;
        const char16_t* de;
        const char16_t* ja;
    };
    const Case cases[] = {
        {5400, u"1 hr 30 min", u"1 Std. 30 Min.", u"1時間 30分"},
        {3600, u"1 hr", u"1 Std.", u"1時間"},
        {30, u"1 min", u"1 Min.", u"1分"}, // rounds half away from zero
        {29, u"1 min", u"1 Min.", u"1分"}, // never below one minute
        {0, u"1 min", u"1 Min.", u"1分"},
        {-120, u"1 min", u"1 Min.", u"1分"},
        {89, u"1 min", u"1 Min.", u"1分"},
        {90, u"2 min", u"2 Min.", u"2分"},
        {3570, u"1 hr", u"1 Std.", u"1時間"}, // 59.5 minutes round up to the hour
        {7260, u"2 hr 1 min", u"2 Std. 1 Min.", u"2時間 1分"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatKeepAwakeDuration(en, c.seconds), QString::fromUtf16(c.en)) << c.seconds;
        EXPECT_EQ(formatKeepAwakeDuration(*de, c.seconds), QString::fromUtf16(c.de)) << c.seconds;
        EXPECT_EQ(formatKeepAwakeDuration(*ja, c.seconds), QString::fromUtf16(c.ja)) << c.seconds;
    }
}

TEST(DurationFormat, ItalianHoursUseTheOneForm) {
    LanguageUnits units;
    auto it = test::runTask(loadTranslations(AppLocale::it, units));
    EXPECT_EQ(formatKeepAwakeDuration(*it, 3600 + 600), QStringLiteral("1 ora 10 min"));
    EXPECT_EQ(formatKeepAwakeDuration(*it, 7200), QStringLiteral("2 ore"));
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

} // namespace
} // namespace tavrimex
