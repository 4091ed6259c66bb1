// Where Chinese and Japanese texts may end a line once their joiners are in: the pieces Qt's
// line breaking cuts them into.
#include "async_test.h"
#include "i18n/cjk_line_breaks.h"
#include "i18n/translation_factory.h"
#include "translations.h"

#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

namespace tavrimex {
namespace {

// The text cut at every place Qt may break a line, without the joiners (which draw nothing).
QStringList pieces(const QString& text) {
    QStringList out;
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    qsizetype from = 0;
    for (qsizetype at = lines.toNextBoundary(); at > 0; at = lines.toNextBoundary()) {
        out.push_back(text.mid(from, at - from).remove(QChar(0x2060)));
        from = at;
    }
    return out;
}

// Faults: Japanese broke katakana words and inflections ("ディスプレ|イをオフ", "シャットダウ|ン、",
// "使い始めま|しょう！", "くださ|い。"), Chinese left a word's last character alone ("设|置。").
TEST(CjkLineBreaks, LinesBreakBetweenPhrasesAndWordsStayWhole) {
    const struct {
        AppLocale locale;
        const char16_t* text;
        QStringList pieces;
    } cases[] = {
        {AppLocale::ja, u"ディスプレイをオフ", {"ディスプレイを", "オフ"}},
        {AppLocale::ja,
         u"シャットダウン、再起動、ログアウト",
         {"シャットダウン、", "再起動、", "ログアウト"}},
        {AppLocale::ja, u"使い始めましょう！", {"使い", "始めましょう！"}},
        {AppLocale::ja, u"もう一度確認してください。", {"もう一度", "確認してください。"}},
        {AppLocale::ja,
         u"{device} にペアリングリクエストを送信しました",
         {QString::fromUtf16(u"{device}\u00A0にペアリングリクエストを"), "送信しました"}},
        {AppLocale::zhHans, u"然后再次检查设置。", {"然后", "再次", "检查", "设置。"}},
        {AppLocale::zhHant, u"無法儲存裝置：{error}", {"無法", "儲存", "裝置：", "{error}"}},
        // Other languages are left as they are.
        {AppLocale::de, u"Herunterfahren", {"Herunterfahren"}},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const QString shown = withCjkLineBreaks(c.locale, text);
        EXPECT_EQ(QString(shown).remove(QChar(0x2060)).replace(QChar(QChar::Nbsp), u' '), text)
            << "only joiners are added";
        EXPECT_EQ(pieces(shown), c.pieces)
            << text.toStdString() << " -> " << pieces(shown).join(u'|').toStdString();
    }
}

// The screens read the joined texts from the catalogue; the shipped file keeps its own.
TEST(CjkLineBreaks, TheCatalogueServesTheJoinedTexts) {
    LanguageUnits units;
    auto ja = test::runTask(loadTranslations(AppLocale::ja, units));
    EXPECT_EQ(pieces(ja->powerTab().actions().displayOff()), (QStringList{"ディスプレイを", "オフ"}));
    EXPECT_EQ(pieces(ja->text(u"powerTab.actions.shutdown")), QStringList{"シャットダウン"});
    auto zh = test::runTask(loadTranslations(AppLocale::zhHans, units));
    EXPECT_EQ(pieces(zh->duration().hours(2)), (QStringList{"2 ", "小时"}));
}

// Every language's object is built at start (with its plural rule); working out the Chinese and
// Japanese joined texts there was about a third of the main thread's work before the first frame.
// Fault: the objects' constructors built the joined tables.
TEST(CjkLineBreaks, ALanguageWorksOutItsJoinedTextsOnTheFirstRead) {
    LanguageUnits units;
    int checked = 0;
    for (AppLocale locale : {AppLocale::ja, AppLocale::zhHans, AppLocale::zhHant}) {
        if (i18n_detail::shownTextsBuilt(locale)) {
            continue; // an earlier test of this process read its texts (ctest runs each apart)
        }
        ++checked;
        auto texts = test::runTask(loadTranslations(locale, units));
        EXPECT_FALSE(i18n_detail::shownTextsBuilt(locale)) << languageCode(locale).toStdString();
        // The object's own texts first, then a group's.
        EXPECT_FALSE(texts->languageName().isEmpty());
        EXPECT_EQ(texts->deviceTypeLabels().size(), 7);
        EXPECT_FALSE(texts->powerTab().title().isEmpty());
        EXPECT_TRUE(i18n_detail::shownTextsBuilt(locale)) << languageCode(locale).toStdString();
    }
    EXPECT_EQ(
        pieces(test::runTask(loadTranslations(AppLocale::ja, units))->text(u"powerTab.actions.shutdown")),
        QStringList{"シャットダウン"});
    if (checked == 0) {
        GTEST_SKIP() << "every language's joined texts were read before this test";
    }
}

} // namespace
} // namespace tavrimex
