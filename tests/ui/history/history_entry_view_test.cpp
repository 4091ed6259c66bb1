/*
 * Checks the texts and icons a history entry turns into: the result line with its reason and
 * status code, the title, the one-line summary and the detail lines, in English and in other
 * languages. describeHistoryEntry builds the whole view from translations, a date format, an entry
 * and an optional device label, while historyResultText and historyReasonText are also called
 * directly. A default Translations object supplies the English texts; other languages are loaded
 * first. Date formats are fixed to UTC, so the machine's zone plays no part. Several tests change
 * one entry step by step, so a field set earlier still holds in later checks.
 */
#include "async_test.h"
#include "history_fixtures.h"
#include "i18n/translation_factory.h"
#include "translations.h"
#include "ui/history/history_date_format.h"
#include "ui/history/history_entry_view.h"

#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

#include <set>

namespace tavrimex {
namespace {

using Result = PowerHistoryResult;

// One row of the status table: the entry fields that vary between cases and the text expected from
// them. An absent optional and an empty one are different inputs, and the table has a case with an
// empty reason.
struct StatusCase {
    const char* name;
    PowerAction action;
    Result result;
    // Compared exactly, letter case included: "Power-Action" on a stop is not taken for
    // "power-action".
    std::optional<QString> reason;
    // Appended as "(#429)" to ignored and failed entries, but left out of performed ones, as the
    // case with 200 shows.
    std::optional<int> statusCode;
    // A keep-awake length: 5400 reads as 1 hr 30 min. A started keep-awake of 600 seconds does not
    // mention it in its status.
    std::optional<int> seconds;
    const char16_t* status;
};

// Starts from the fixture entry and overwrites each field of the case, absent ones included, so
// that no fixture value for them can slip into a result.
PowerHistoryEntry entryOf(const StatusCase& c) {
    PowerHistoryEntry e = test::entry("1", "aa");
    e.action = c.action;
    e.result = c.result;
    e.reason = c.reason;
    e.statusCode = c.statusCode;
    e.seconds = c.seconds;
    return e;
}

// The same reason word can mean different things. "power-action" explains a performed keep-awake
// stop, but on a failed sleep it is an unknown word and is shown raw. A known status code does not
// rescue an unknown word either: "Rate-Limit" with 429 stays "Rate-Limit (#429)".
TEST(HistoryEntryView, StatusLineOfEveryKindOfEntry) {
    Translations texts;
    // Performed entries take their text from the action, and a keep-awake stop also from its
    // reason. Ignored and failed ones look at the reason word first and the status code second: a
    // failed lock with "network-error" and 500 reads "Device could not be reached (#500)", with
    // 500 alone "Action failed (#500)". The code 409 has no words of its own, so the result
    // decides between "Ignored (#409)" and "Request failed (#409)".
    const StatusCase cases[] = {
        {"wake done", PowerAction::wake, Result::performed, {}, {}, {}, u"Wake signal sent"},
        {"sleep done", PowerAction::sleep, Result::performed, {}, {}, {}, u"Sleep completed successfully"},
        {"lock done", PowerAction::lock, Result::performed, {}, {}, {}, u"Lock completed successfully"},
        {"display on", PowerAction::displayOn, Result::performed, {}, {}, {}, u"Display turned on"},
        {"display off", PowerAction::displayOff, Result::performed, {}, {}, {}, u"Display turned off"},
        {"restart done",
         PowerAction::restart,
         Result::performed,
         {},
         {},
         {},
         u"Restart completed successfully"},
        {"shutdown done",
         PowerAction::shutdown,
         Result::performed,
         {},
         {},
         {},
         u"Shut down completed successfully"},
        {"logout done",
         PowerAction::logout,
         Result::performed,
         {},
         {},
         {},
         u"Log out completed successfully"},
        {"keep awake", PowerAction::keepAwake, Result::performed, {}, {}, 600, u"Started successfully"},
        {"elapsed",
         PowerAction::keepAwakeStop,
         Result::performed,
         "keep-awake-elapsed",
         {},
         5400,
         u"Stopped automatically after 1\u00A0hr 30\u00A0min"},
        {"elapsed, no seconds",
         PowerAction::keepAwakeStop,
         Result::performed,
         "keep-awake-elapsed",
         {},
         {},
         u"Stopped automatically"},
        {"app exit",
         PowerAction::keepAwakeStop,
         Result::performed,
         "app-exit",
         {},
         {},
         u"Stopped on app exit"},
        {"before power action",
         PowerAction::keepAwakeStop,
         Result::performed,
         "power-action",
         {},
         {},
         u"Stopped before power action"},
        {"stopped, other reason",
         PowerAction::keepAwakeStop,
         Result::performed,
         "Power-Action",
         {},
         {},
         u"Stopped successfully"},
        {"performed ignores status code",
         PowerAction::lock,
         Result::performed,
         {},
         200,
         {},
         u"Lock completed successfully"},
        {"rate limited",
         PowerAction::lock,
         Result::ignored,
         "rate-limit",
         429,
         {},
         u"Too many requests (#429)"},
        {"failed, nothing known", PowerAction::lock, Result::failed, {}, {}, {}, u"Request failed"},
        {"ignored with 409 only", PowerAction::lock, Result::ignored, {}, 409, {}, u"Ignored (#409)"},
        {"failed with 409 only", PowerAction::lock, Result::failed, {}, 409, {}, u"Request failed (#409)"},
        {"ignored, nothing known", PowerAction::lock, Result::ignored, {}, {}, {}, u"Ignored"},
        {"empty reason counts as none",
         PowerAction::lock,
         Result::ignored,
         "",
         403,
         {},
         u"No permission (#403)"},
        {"unknown word shown raw",
         PowerAction::sleep,
         Result::failed,
         "power-action",
         {},
         {},
         u"power-action"},
        {"word beats status",
         PowerAction::lock,
         Result::failed,
         "network-error",
         500,
         {},
         u"Device could not be reached (#500)"},
        {"malformed",
         PowerAction::lock,
         Result::ignored,
         "malformed",
         400,
         {},
         u"Request was malformed (#400)"},
        {"mismatch",
         PowerAction::lock,
         Result::ignored,
         "action-mismatch",
         {},
         {},
         u"Request did not match the action"},
        {"unpaired", PowerAction::lock, Result::ignored, "unpaired", {}, {}, u"Devices are not paired"},
        {"401", PowerAction::lock, Result::failed, {}, 401, {}, u"Devices are not paired (#401)"},
        {"display state",
         PowerAction::displayOn,
         Result::ignored,
         "invalid-display-state",
         {},
         {},
         u"Invalid display state"},
        {"invalid state",
         PowerAction::keepAwakeStop,
         Result::ignored,
         "invalid-state",
         {},
         {},
         u"Invalid state"},
        {"duration",
         PowerAction::keepAwake,
         Result::ignored,
         "invalid-duration",
         {},
         {},
         u"Invalid duration"},
        {"501", PowerAction::lock, Result::failed, {}, 501, {}, u"Unsupported on this device (#501)"},
        {"unsupported",
         PowerAction::wake,
         Result::failed,
         "unsupported",
         {},
         {},
         u"Unsupported on this device"},
        {"400", PowerAction::lock, Result::failed, {}, 400, {}, u"Invalid request (#400)"},
        {"bad request", PowerAction::lock, Result::failed, "bad-request", {}, {}, u"Invalid request"},
        {"500", PowerAction::lock, Result::failed, {}, 500, {}, u"Action failed (#500)"},
        {"server error", PowerAction::lock, Result::failed, "server-error", {}, {}, u"Action failed"},
        {"request failed", PowerAction::lock, Result::failed, "request-failed", {}, {}, u"Request failed"},
        {"case matters", PowerAction::lock, Result::failed, "Rate-Limit", 429, {}, u"Rate-Limit (#429)"},
    };
    for (const StatusCase& c : cases) {
        // A mismatch does not end the loop, so one run reports each failing case by its name.
        EXPECT_EQ(historyResultText(texts, entryOf(c)), QString::fromUtf16(c.status)) << c.name;
    }
}

TEST(HistoryEntryView, ReasonTextIsNoneOnlyWhenNothingTells) {
    Translations texts;
    // With only 409 to go by, an ignored entry has no reason text, while a failed one falls back
    // to general words. The code is not part of this text; historyResultText is what appends it.
    EXPECT_EQ(historyReasonText(texts, entryOf({"", PowerAction::lock, Result::ignored, {}, 409, {}, u""})),
              std::nullopt);
    EXPECT_EQ(historyReasonText(texts, entryOf({"", PowerAction::lock, Result::failed, {}, 409, {}, u""})),
              QStringLiteral("Request failed"));
}

TEST(HistoryEntryView, TitlesNameTheActionAndTheKeepAwakeLength) {
    Translations texts;
    HistoryDateFormat dates(QStringLiteral("en"), QStringLiteral("UTC"));
    PowerHistoryEntry e = test::entry("1", "aa");
    const std::pair<PowerAction, const char*> labels[] = {
        {PowerAction::wake, "Wake"},
        {PowerAction::sleep, "Sleep"},
        {PowerAction::lock, "Lock"},
        {PowerAction::displayOn, "Display on"},
        {PowerAction::displayOff, "Display off"},
        {PowerAction::restart, "Restart"},
        {PowerAction::shutdown, "Shut down"},
        {PowerAction::logout, "Log out"},
        {PowerAction::keepAwake, "Keep awake"},
        {PowerAction::keepAwakeStop, "Keep awake off"},
    };
    for (const auto& [action, label] : labels) {
        e.action = action;
        // No length has been set by the test yet, so a keep-awake start is expected to read plain
        // "Keep awake".
        EXPECT_EQ(describeHistoryEntry(texts, dates, e).title, QString::fromLatin1(label)) << label;
    }
    e.action = PowerAction::keepAwake;
    e.seconds = 5400;
    // No-break spaces tie each number to its unit; the ordinary space between hours and minutes
    // still lets a line wrap there.
    EXPECT_EQ(describeHistoryEntry(texts, dates, e).title,
              QStringLiteral("Keep awake for 1\u00A0hr 30\u00A0min"));
    // The length is still 5400 here, so the plain title shows that the action decides, not the
    // presence of seconds.
    e.action = PowerAction::keepAwakeStop;
    EXPECT_EQ(describeHistoryEntry(texts, dates, e).title, QStringLiteral("Keep awake off"))
        << "only a start names its length";
}

TEST(HistoryEntryView, SummaryAndDetailLinesByDirection) {
    Translations texts;
    HistoryDateFormat dates(QStringLiteral("en"), QStringLiteral("UTC"));
    // The row's summary: the date and time do not break, nor a line before a bullet.
    const QString shortTime = QStringLiteral("3/14/2025\u00A08:05\u202FAM");
    // The ordinary space after the bullet is where a long summary may wrap.
    const QString bullet = QStringLiteral("\u00A0• ");
    // The detail line adds the seconds and keeps an ordinary space between date and time, which
    // the summary replaces with a no-break one.
    const QString longTime = QStringLiteral("3/14/2025 8:05:09\u202FAM");

    // The arrow and the status line expected below rest on the fixture entry being a performed,
    // outgoing lock.
    PowerHistoryEntry out = test::entry("1", "aa", "Alpha", DeviceType::linux);
    HistoryEntryView v = describeHistoryEntry(texts, dates, out, QStringLiteral("Alpha"));
    EXPECT_EQ(v.summary, "Alpha" + bullet + "↑" + bullet + shortTime);
    // Must stop the test on a wrong count, because the lines below are read by index.
    ASSERT_EQ(v.details.size(), 3);
    EXPECT_EQ(v.details[0], (HistoryDetailLine{HistoryDetailKind::device, "Alpha • ↑ (Sent)", {}}))
        << "a typed device shows its type's icon";
    EXPECT_EQ(v.details[1], (HistoryDetailLine{HistoryDetailKind::time, longTime, {"MDI", 0xF00F6}}));
    EXPECT_EQ(v.details[2], (HistoryDetailLine{
                                HistoryDetailKind::status, "Lock completed successfully", {"MDI", 0xF0341}}));
    // The view carries the type separately, since the typed device line above has an empty icon.
    EXPECT_EQ(v.deviceType, DeviceType::linux);

    // One device chosen: no label, so no device line either.
    v = describeHistoryEntry(texts, dates, out);
    EXPECT_EQ(v.summary, "↑" + bullet + shortTime);
    ASSERT_EQ(v.details.size(), 2);
    // Without the device line the others move up by one, so the time is now first.
    EXPECT_EQ(v.details[0].kind, HistoryDetailKind::time);

    // A copy of the outgoing entry, so the device and time stay the same and only the fields
    // changed below can alter the result.
    PowerHistoryEntry in = out;
    in.direction = PowerHistoryDirection::incoming;
    // Without a type the device line names an icon itself instead of leaving it empty.
    in.deviceType.reset();
    in.result = PowerHistoryResult::failed;
    v = describeHistoryEntry(texts, dates, in, QStringLiteral("Alpha"));
    EXPECT_EQ(v.summary, "Alpha" + bullet + "↓" + bullet + shortTime);
    EXPECT_EQ(v.details[0],
              (HistoryDetailLine{HistoryDetailKind::device, "Alpha • ↓ (Received)", {"MI", 0xE1CB}}));
    // A failure changes the icon of the status line as well as its words. No reason or status code
    // is set here, so the general text appears.
    EXPECT_EQ(v.details[2],
              (HistoryDetailLine{HistoryDetailKind::status, "Request failed", {"MI", 0xF02A0}}));

    // An entry without a device id shows no arrow in its summary and no "(Sent)" in its device
    // line, even when a label is given.
    PowerHistoryEntry local = test::entry("2", std::nullopt);
    v = describeHistoryEntry(texts, dates, local);
    EXPECT_EQ(v.summary, shortTime) << "a local entry of a chosen device: the time alone";
    v = describeHistoryEntry(texts, dates, local, QStringLiteral("This Device"));
    EXPECT_EQ(v.summary, "This Device" + bullet + shortTime);
    EXPECT_EQ(v.details[0].text, QStringLiteral("This Device"));

    // The date and time offer no place to break a line where a language's own rules would cut
    // them badly: Arabic would leave its day period alone, Chinese and Japanese would break
    // between the day period or the date's characters and the digits.
    for (const char* tag : {"ar", "zh-Hant", "zh-Hans", "ja"}) {
        // This is the date format and hides the entry of the same name outside the loop; the entry
        // described here is the outgoing one.
        HistoryDateFormat local(QString::fromLatin1(tag), QStringLiteral("UTC"));
        v = describeHistoryEntry(texts, local, out, QStringLiteral("Alpha"));
        // Searching from the end skips the bullet between label and arrow. Adding 2 steps over the
        // last bullet and its space, leaving just the date and time.
        const QString when = v.summary.mid(v.summary.lastIndexOf(u'•') + 2);
        QTextBoundaryFinder lines(QTextBoundaryFinder::Line, when);
        // The end of the text is itself a boundary and the finder returns -1 when it has no more,
        // so only positions strictly inside the text count as breaks.
        for (qsizetype at = lines.toNextBoundary(); at > 0 && at < when.size(); at = lines.toNextBoundary()) {
            ADD_FAILURE() << tag << ": " << when.toStdString() << " may break at " << at;
        }
    }
}

TEST(HistoryEntryView, TextsFollowTheLanguage) {
    // Declared before the translations, so it is destroyed after them.
    LanguageUnits units;
    auto de = test::runTask(loadTranslations(AppLocale::de, units));
    HistoryDateFormat dates(QStringLiteral("de"), QStringLiteral("UTC"));
    PowerHistoryEntry e = test::entry("1", "aa");
    e.action = PowerAction::keepAwakeStop;
    e.reason = QStringLiteral("keep-awake-elapsed");
    e.seconds = 5400;
    const HistoryEntryView v = describeHistoryEntry(*de, dates, e, QStringLiteral("Alpha"));
    // The German sentence is looked up by its key, so rewording it does not break the test, while
    // the duration put into it is spelled out.
    EXPECT_EQ(v.details[2].text, de->text(u"historyTab.summaries.stoppedAutomaticallyAfter",
                                          {{"duration", QStringLiteral("1\u00A0Std. 30\u00A0Min.")}}));
    EXPECT_EQ(v.details[0].text, "Alpha • ↑ (" + de->text(u"historyTab.directions.outgoing") + ")");
    // The check above takes its expected word from the same translations and would also hold if
    // German fell back to English; this rules that out.
    EXPECT_NE(de->text(u"historyTab.directions.outgoing"), QStringLiteral("Sent"));
    EXPECT_EQ(v.summary, QStringLiteral("Alpha\u00A0• ↑\u00A0• 14.3.2025\u00A008:05"));
}

// A keep-awake row shows a duration in its title and a date in its summary: in every
// language both take the digits of one decimal system (Arabic-Indic in Arabic).
TEST(HistoryEntryView, DurationsAndDatesWriteTheSameDigits) {
    LanguageUnits units;
    PowerHistoryEntry e = test::entry("1", "aa");
    e.action = PowerAction::keepAwake;
    // 42300 seconds are 11 hours 45 minutes, which gives the title several digits to compare.
    e.seconds = 42300;
    bool sawArabicIndic = false;
    for (AppLocale locale : AppLocaleUtils::locales()) {
        const std::string tag = languageTag(locale).toStdString();
        auto texts = test::runTask(loadTranslations(locale, units, defaultPluralRule));
        HistoryDateFormat dates(languageTag(locale), QStringLiteral("UTC"));
        const HistoryEntryView v = describeHistoryEntry(*texts, dates, e, QStringLiteral("Alpha"));
        // Every decimal digit counts from the zero of its own system.
        std::set<char16_t> zeros;
        for (const QString& text : {v.title, v.summary}) {
            for (const QChar c : text) {
                if (c.isDigit()) {
                    // A digit minus its value is the zero of its system: U+0035 less 5 gives
                    // U+0030, and U+0665 less 5 gives U+0660. Digits of one system thus collapse
                    // into a single element of the set.
                    zeros.insert(char16_t(c.unicode() - c.digitValue()));
                }
            }
        }
        // A size of 2 means mixed systems, and 0 would mean that neither text had a decimal digit.
        EXPECT_EQ(zeros.size(), 1u) << tag << ": " << v.title.toStdString() << " / "
                                    << v.summary.toStdString();
        sawArabicIndic = sawArabicIndic || zeros.count(u'\u0660');
    }
    // Keeps the loop from passing merely because every language wrote 0-9.
    EXPECT_TRUE(sawArabicIndic) << "Arabic writes its own digits";
}

// Fault: "(#429)" stood in 0-9 beside Arabic-Indic dates and durations.
TEST(HistoryEntryView, StatusCodeTakesTheLanguagesDigits) {
    LanguageUnits units;
    auto ar = test::runTask(loadTranslations(AppLocale::ar, units));
    PowerHistoryEntry e = test::entry("1", "aa");
    e.result = PowerHistoryResult::ignored;
    e.reason = QStringLiteral("rate-limit");
    e.statusCode = 429;
    // Only the ending is compared, so the Arabic wording before the code is free to change.
    EXPECT_TRUE(historyResultText(*ar, e).endsWith(QString::fromUtf16(u"(#٤٢٩)")))
        << historyResultText(*ar, e).toStdString();
    // The same entry in English keeps 0-9. No date format is passed to this call, so the digits
    // depend on the translations given.
    EXPECT_EQ(historyResultText(Translations(), e), QStringLiteral("Too many requests (#429)"));
}

} // namespace
} // namespace tavrimex
