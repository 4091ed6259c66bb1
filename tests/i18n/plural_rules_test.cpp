/*
 * Checks plural selection in three layers: the category a language assigns to a number, the rule
 * that picks one of the given forms, and the loaded translations that apply such a rule to their
 * duration texts. Categories are compared with a table for whole numbers and one decimal. The rule
 * tests use forms whose text names their category, so the result shows which form was picked. The
 * last test loads real languages with and without a rule passed in.
 */
#include "async_test.h"
#include "i18n/plural_rules.h"
#include "i18n/translation_factory.h"
#include "translations.h"

#include <gtest/gtest.h>

#include <array>

namespace tavrimex {
namespace {

using C = PluralCategory;

// One language's expectations. The integers line up by position with kNumbers, so a change to
// either order has to be made in both.
struct CategoryCase {
    const char* code;
    // n = 0, 1, 2, 5, 11, 21, 101
    std::array<C, 7> integers;
    // 1.5
    C decimal;
};

// Chosen to separate the rules: 11 and 21 both end in 1, and 101 shows whether a rule looks at the
// last digits or at the whole number.
const std::array<qint64, 7> kNumbers{0, 1, 2, 5, 11, 21, 101};

// Russian shows the use of the columns: 21 and 101 take one because they end in 1, but 11 takes
// many. Polish keeps one for 1 itself, so 21 and 101 are many there. Romanian gives few to 101,
// whose last two digits are 01, and other to 21.
const CategoryCase kCases[] = {
    {"en", {C::other, C::one, C::other, C::other, C::other, C::other, C::other}, C::other},
    {"de", {C::other, C::one, C::other, C::other, C::other, C::other, C::other}, C::other},
    {"nl", {C::other, C::one, C::other, C::other, C::other, C::other, C::other}, C::other},
    {"sv", {C::other, C::one, C::other, C::other, C::other, C::other, C::other}, C::other},
    {"fi", {C::other, C::one, C::other, C::other, C::other, C::other, C::other}, C::other},
    {"it", {C::other, C::one, C::other, C::other, C::other, C::other, C::other}, C::other},
    {"es", {C::other, C::one, C::other, C::other, C::other, C::other, C::other}, C::other},
    {"el", {C::other, C::one, C::other, C::other, C::other, C::other, C::other}, C::other},
    {"tr", {C::other, C::one, C::other, C::other, C::other, C::other, C::other}, C::other},
    // "one" covers 0 and 1 and every decimal below 2.
    {"fr", {C::one, C::one, C::other, C::other, C::other, C::other, C::other}, C::one},
    {"pt", {C::one, C::one, C::other, C::other, C::other, C::other, C::other}, C::one},
    {"cs", {C::other, C::one, C::few, C::other, C::other, C::other, C::other}, C::many},
    {"ru", {C::many, C::one, C::few, C::many, C::many, C::one, C::one}, C::other},
    {"uk", {C::many, C::one, C::few, C::many, C::many, C::one, C::one}, C::other},
    {"pl", {C::many, C::one, C::few, C::many, C::many, C::many, C::many}, C::other},
    {"ar", {C::zero, C::one, C::two, C::few, C::many, C::many, C::other}, C::other},
    {"ro", {C::few, C::one, C::few, C::few, C::few, C::other, C::few}, C::few},
    {"ja", {C::other, C::other, C::other, C::other, C::other, C::other, C::other}, C::other},
    {"ko", {C::other, C::other, C::other, C::other, C::other, C::other, C::other}, C::other},
    {"zh", {C::other, C::other, C::other, C::other, C::other, C::other, C::other}, C::other},
    {"id", {C::other, C::other, C::other, C::other, C::other, C::other, C::other}, C::other},
};

TEST(PluralRules, CardinalCategoriesOfEveryLanguage) {
    for (const CategoryCase& c : kCases) {
        const QString code = QString::fromLatin1(c.code);
        for (size_t i = 0; i < kNumbers.size(); ++i) {
            EXPECT_EQ(cardinalCategory(code, kNumbers[i]), c.integers[i])
                << c.code << " n=" << kNumbers[i] << " got "
                << pluralCategoryName(cardinalCategory(code, kNumbers[i])).toStdString();
        }
        // The decimal is parsed from text because the visible fraction digits count, and a
        // floating-point value would lose them, as in "1.0".
        const auto decimal = PluralOperands::fromDecimal(u"1.5");
        ASSERT_TRUE(decimal);
        EXPECT_EQ(cardinalCategory(code, *decimal), c.decimal) << c.code << " n=1.5";
    }
}

TEST(PluralRules, DecimalOperandsKeepVisibleFractionDigits) {
    // "1.0" is not the integer 1 in English: it has a visible fraction digit.
    EXPECT_EQ(cardinalCategory(u"en", *PluralOperands::fromDecimal(u"1.0")), C::other);
    // Arabic goes by the numeric value, so 3.0 is few just like 3, unlike the English case above.
    EXPECT_EQ(cardinalCategory(u"ar", *PluralOperands::fromDecimal(u"3.0")), C::few);
    // Spanish has a many category for whole millions, which the numbers of the table don't reach.
    EXPECT_EQ(cardinalCategory(u"es", 1000000), C::many);
    // Malformed text gives no operands: a point needs a digit after it, and the text can't start
    // with a letter. The 19-digit number is refused too, although it would fit in a qint64.
    EXPECT_FALSE(PluralOperands::fromDecimal(u"1."));
    EXPECT_FALSE(PluralOperands::fromDecimal(u"x1"));
    EXPECT_FALSE(PluralOperands::fromDecimal(u"1234567890123456789"));
}

// Each form's text is the name of its category, so a returned string identifies the chosen form.
PluralForms allForms() {
    return {QStringLiteral("zero"), QStringLiteral("one"),  QStringLiteral("two"),
            QStringLiteral("few"),  QStringLiteral("many"), QStringLiteral("other")};
}

TEST(PluralRules, DefaultRuleKnowsOnlyZeroOneAndOther) {
    const PluralForms forms = allForms();
    EXPECT_EQ(defaultPluralRule(0, forms), QStringLiteral("zero"));
    EXPECT_EQ(defaultPluralRule(1, forms), QStringLiteral("one"));
    EXPECT_EQ(defaultPluralRule(2, forms), QStringLiteral("other"));
    EXPECT_EQ(defaultPluralRule(5, forms), QStringLiteral("other"));
    // Forms may be absent. A missing zero falls back to other, and with no form at all the number
    // itself becomes the text, so 7 gives "7".
    PluralForms onlyOther;
    onlyOther.other = QStringLiteral("o");
    EXPECT_EQ(defaultPluralRule(0, onlyOther), QStringLiteral("o"));
    EXPECT_EQ(defaultPluralRule(7, PluralForms{}), QStringLiteral("7"));
}

TEST(PluralRules, BuiltinRulesExistForTheirCodesOnly) {
    for (const char* code :
         {"ar", "cs", "de", "en", "es", "fr", "he", "it", "ja", "pl", "ru", "sv", "uk", "vi"}) {
        EXPECT_NE(builtinPluralRule(QString::fromLatin1(code)), nullptr) << code;
    }
    // These languages have categories in the table above but no built-in rule, so the lookup must
    // return null and callers have to check for it.
    for (const char* code : {"el", "fi", "id", "ko", "nl", "pt", "ro", "tr", "zh"}) {
        EXPECT_EQ(builtinPluralRule(QString::fromLatin1(code)), nullptr) << code;
    }
    const PluralRule& ru = *builtinPluralRule(u"ru");
    const PluralForms forms = allForms();
    EXPECT_EQ(ru(0, forms), QStringLiteral("zero")); // a given zero form wins for 0
    EXPECT_EQ(ru(21, forms), QStringLiteral("one"));
    EXPECT_EQ(ru(3, forms), QStringLiteral("few"));
    PluralForms oneOther;
    oneOther.one = QStringLiteral("one");
    oneOther.other = QStringLiteral("other");
    // Russian puts 5 in many; as that form is absent, the rule falls back to other.
    EXPECT_EQ(ru(5, oneOther), QStringLiteral("other")); // many not given
}

TEST(PluralRules, DurationKeysPickTheFormOfTheLanguage) {
    LanguageUnits units;
    auto it = test::runTask(loadTranslations(AppLocale::it, units));
    EXPECT_EQ(it->duration().hours(1), QStringLiteral("1 ora"));
    EXPECT_EQ(it->duration().hours(2), QStringLiteral("2 ore"));
    EXPECT_EQ(it->duration().hours(0), QStringLiteral("0 ore"));
    EXPECT_EQ(it->duration().minutes(1), QStringLiteral("1 min"));

    auto ja = test::runTask(loadTranslations(AppLocale::ja, units, defaultPluralRule));
    EXPECT_EQ(ja->duration().minutes(5), QStringLiteral("5分"));

    // Every Arabic form carries one unit, so the digits and unit do not depend on the rule.
    auto arBuiltin = test::runTask(loadTranslations(AppLocale::ar, units));
    auto arDefault = test::runTask(loadTranslations(AppLocale::ar, units, defaultPluralRule));
    for (int n : {0, 1, 2, 5, 11, 101}) {
        // The expected number is written in 0-9 digits, since the plural texts don't convert them.
        const QString expected = QString::number(n) + QStringLiteral(" د");
        EXPECT_EQ(arBuiltin->duration().minutes(n), expected);
        EXPECT_EQ(arDefault->duration().minutes(n), expected);
    }

    // The rule in the object's own metadata decides, not the English base record.
    int calls = 0;
    // The rule captures the counter by reference, so the counter must outlive the translations. It
    // returns the other form for any number, which in German still reads "1 Std.".
    auto custom = test::runTask(loadTranslations(AppLocale::de, units, [&calls](int, const PluralForms& f) {
        ++calls;
        return f.other.value_or(QString());
    }));
    EXPECT_EQ(custom->duration().hours(1), QStringLiteral("1 Std."));
    // One text asks the rule exactly once, which also proves that the passed rule was used.
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace tavrimex
