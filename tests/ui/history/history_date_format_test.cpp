#include "ui/history/history_date_format.h"

#include <unicode/timezone.h>

#include <gtest/gtest.h>

#include <memory>

namespace tavrimex {
namespace {

// Pins ICU's default time zone (the one the app uses: the system's) for one test and puts
// the previous one back, so results do not depend on the machine's zone.
class PinnedTimeZone : public ::testing::Test {
protected:
    void SetUp() override {
        m_previous.reset(icu::TimeZone::createDefault());
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Europe/Berlin"));
    }
    void TearDown() override { icu::TimeZone::setDefault(*m_previous); }

private:
    std::unique_ptr<icu::TimeZone> m_previous;
};

// 2025-03-14 08:05:09 UTC: 09:05:09 in Berlin (CET, UTC+1).
const QDateTime kMorning(QDate(2025, 3, 14), QTime(8, 5, 9, 42), Qt::UTC);

TEST_F(PinnedTimeZone, FourLanguagesInLocalTime) {
    struct Case {
        const char* tag;
        const char16_t* shortForm;
        const char16_t* longForm;
    };
    const Case cases[] = {
        // CLDR 42: a narrow no-break space before the day period.
        {"en", u"3/14/2025 9:05\u202FAM", u"3/14/2025 9:05:09\u202FAM"},
        {"de", u"14.3.2025 09:05", u"14.3.2025 09:05:09"},
        {"ja", u"2025/3/14 9:05", u"2025/3/14 9:05:09"},
        // Arabic-Indic digits, right-to-left marks after the date separators' digits, ص = AM.
        {"ar", u"١٤\u200F/٣\u200F/٢٠٢٥ ٩:٠٥ ص", u"١٤\u200F/٣\u200F/٢٠٢٥ ٩:٠٥:٠٩ ص"},
    };
    for (const Case& c : cases) {
        const HistoryDateFormat format{QString::fromLatin1(c.tag)};
        EXPECT_EQ(format.shortText(kMorning), QString::fromUtf16(c.shortForm)) << c.tag;
        EXPECT_EQ(format.longText(kMorning), QString::fromUtf16(c.longForm)) << c.tag;
    }
}

TEST_F(PinnedTimeZone, SameInstantGivesTheSameTextWhateverItsQtZone) {
    const HistoryDateFormat format{QStringLiteral("de")};
    EXPECT_EQ(format.shortText(kMorning.toOffsetFromUtc(-5 * 3600)), QStringLiteral("14.3.2025 09:05"));
}

TEST(HistoryDateFormat, ConversionCanCrossTheDateLine) {
    // 23:30 UTC is already the next morning in Tokyo.
    const QDateTime lateEvening(QDate(2025, 3, 14), QTime(23, 30), Qt::UTC);
    const HistoryDateFormat tokyo(QStringLiteral("ja"), QStringLiteral("Asia/Tokyo"));
    EXPECT_EQ(tokyo.shortText(lateEvening), QStringLiteral("2025/3/15 8:30"));
    const HistoryDateFormat utc(QStringLiteral("ja"), QStringLiteral("UTC"));
    EXPECT_EQ(utc.shortText(lateEvening), QStringLiteral("2025/3/14 23:30"));
}

TEST(HistoryDateFormat, ScriptTagsAreUnderstood) {
    // zh-Hant puts the day period before a 12-hour time.
    const HistoryDateFormat format(QStringLiteral("zh-Hant"), QStringLiteral("UTC"));
    EXPECT_EQ(format.shortText(kMorning), QStringLiteral("2025/3/14 上午8:05"));
}

} // namespace
} // namespace tavrimex
