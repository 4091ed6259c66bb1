// How a history row's summary and title are drawn, laid out as the row's text lays them out:
// the order of a right-to-left line with numbers, and where lines may break.
#include "async_test.h"
#include "history_fixtures.h"

#include "i18n/duration_format.h"
#include "i18n/translation_factory.h"
#include "translations.h"
#include "ui/history/history_date_format.h"
#include "ui/history/history_entry_view.h"

#include <QFont>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace tavrimex;

namespace {

// Where each character of the text is drawn on one unbroken line (its left edge).
struct DrawnLine {
    QTextLayout layout;
    QTextLine line;
    DrawnLine(const QString& text, Qt::LayoutDirection direction) : layout(text, QFont()) {
        QTextOption option;
        option.setTextDirection(direction);
        layout.setTextOption(option);
        layout.beginLayout();
        line = layout.createLine();
        line.setLineWidth(10000);
        layout.endLayout();
    }
    qreal x(qsizetype at) const { return line.cursorToX(int(at)); }
};

// The places where the text may end a line.
QList<qsizetype> breaks(const QString& text) {
    QList<qsizetype> out;
    QTextLayout layout(text, QFont());
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setNumColumns(1);
        if (line.textStart() > 0) {
            out.push_back(line.textStart());
        }
    }
    layout.endLayout();
    return out;
}

} // namespace

// Fault: the blank between an Arabic date and its time was a no-break space, which the
// bidirectional algorithm reads as a number separator: year and time ran into one number and
// the row read "م ٢٠٢٦ ٨:٢٦/١٢/١٧". Right to left, the date stands right of the time.
TEST(HistoryTextOrder, ArabicDateStandsRightOfItsTime) {
    Translations texts;
    HistoryDateFormat dates(QStringLiteral("ar"), QStringLiteral("UTC"));
    PowerHistoryEntry e = test::entry("1", "aa", "Alpha");
    e.timestamp = QDateTime(QDate(2026, 12, 17), QTime(20, 26), Qt::UTC);
    for (const std::optional<QString>& label :
         {std::optional<QString>(QStringLiteral("جهاز المكتب")), std::optional<QString>()}) {
        const QString summary = describeHistoryEntry(texts, dates, e, label).summary;
        const qsizetype year = summary.indexOf(QString::fromUtf16(u"٢٠٢٦"));
        const qsizetype hour = summary.indexOf(QString::fromUtf16(u"٨:٢٦"));
        ASSERT_GE(year, 0) << summary.toStdString();
        ASSERT_GT(hour, year) << summary.toStdString();
        const DrawnLine drawn(summary, Qt::RightToLeft);
        EXPECT_GT(drawn.x(year + 2), drawn.x(hour + 1))
            << "the year is drawn left of the time: " << summary.toStdString();
        // And the day stands right of the year, as in the details sheet.
        EXPECT_GT(drawn.x(summary.indexOf(QString::fromUtf16(u"١٧"))), drawn.x(year + 2))
            << summary.toStdString();
    }
}

// The date and time still wrap as one in the languages whose rules would cut them: the day
// period of Chinese and Japanese stays with its time.
TEST(HistoryTextOrder, DayPeriodStaysWithItsTime) {
    Translations texts;
    PowerHistoryEntry e = test::entry("1", "aa", "Alpha");
    e.timestamp = QDateTime(QDate(2026, 12, 17), QTime(20, 26), Qt::UTC);
    for (const char* tag : {"ar", "zh-Hant", "zh-Hans", "ja", "de"}) {
        HistoryDateFormat dates(QString::fromLatin1(tag), QStringLiteral("UTC"));
        const QString summary = describeHistoryEntry(texts, dates, e).summary;
        const QString when = summary.mid(summary.lastIndexOf(u'•') + 2);
        EXPECT_TRUE(breaks(when).isEmpty()) << tag << ": " << when.toStdString();
    }
}

// Fault: "41" ended one line of a history row and "λεπ." began the next. A count never parts
// from its unit, in the languages that set a blank between them (a no-break space) and those
// that do not (a word joiner); no no-break space stands between two counts (see above).
TEST(HistoryTextOrder, CountKeepsItsUnitOnItsLine) {
    LanguageUnits units;
    for (AppLocale locale : AppLocaleUtils::locales()) {
        const std::string tag = languageTag(locale).toStdString();
        auto t = test::runTask(loadTranslations(locale, units, defaultPluralRule));
        for (qint64 seconds : {41 * 60, 5400, 86400}) {
            const QString duration = formatKeepAwakeDuration(*t, seconds);
            for (qsizetype at : breaks(duration)) {
                const QChar before = duration.at(at - 1);
                // A line may end only after a unit, between the two parts.
                EXPECT_FALSE(before.isDigit() ||
                             (before.isSpace() && at >= 2 && duration.at(at - 2).isDigit()))
                    << tag << ": \"" << duration.toStdString() << "\" breaks at " << at;
            }
            for (qsizetype at = duration.indexOf(QChar(QChar::Nbsp)); at > 0;
                 at = duration.indexOf(QChar(QChar::Nbsp), at + 1)) {
                EXPECT_FALSE(at + 1 < duration.size() && duration.at(at + 1).isDigit())
                    << duration.toStdString();
            }
        }
    }
}
