#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace tavrimex {

// CLDR cardinal plural categories.
enum class PluralCategory { zero, one, two, few, many, other };

// "zero", "one", ... "other".
QString pluralCategoryName(PluralCategory category);

// The forms a plural key hands to its rule; a language gives only the ones it uses.
struct PluralForms {
    std::optional<QString> zero;
    std::optional<QString> one;
    std::optional<QString> two;
    std::optional<QString> few;
    std::optional<QString> many;
    std::optional<QString> other;

    const std::optional<QString>& form(PluralCategory category) const;
    std::optional<QString>& form(PluralCategory category);
};

// A cardinal plural rule: picks one of the given forms for the count n. An empty
// function means "no rule": plural keys then use the built-in rule of their language.
using PluralRule = std::function<QString(int n, const PluralForms& forms)>;

// The operands of a number as CLDR rules read them: n absolute value, i integer digits,
// v count of visible fraction digits, f visible fraction digits as a number, t the same
// without trailing zeros.
struct PluralOperands {
    double n = 0;
    qint64 i = 0;
    int v = 0;
    qint64 f = 0;
    qint64 t = 0;

    static PluralOperands fromInteger(qint64 value);
    // A plain decimal text ("1.5", "2.00"); none for any other text.
    static std::optional<PluralOperands> fromDecimal(QStringView text);
};

// The CLDR cardinal category of the number in the language with this code; the codes
// of the 22 app languages and "he" and "vi" are known; any other gets "other".
PluralCategory cardinalCategory(QStringView languageCode, const PluralOperands& operands);
PluralCategory cardinalCategory(QStringView languageCode, qint64 n);
// True where a rule exists for the code above.
bool hasCardinalRules(QStringView languageCode);

// The rule installed at start-up for the 14 languages without a built-in rule of their
// own: zero form for 0, one form for 1, else other (each falling back to other); the
// decimal number when neither the chosen nor the other form was given.
QString defaultPluralRule(int n, const PluralForms& forms);

// The run time's built-in rule for a language code (ar, cs, de, en, es, fr, he, it, ja,
// pl, ru, sv, uk, vi): the CLDR category of n, the zero form for 0 where one is given,
// and the other form where the chosen category was not given. Null for other codes.
const PluralRule* builtinPluralRule(QStringView languageCode);

} // namespace tavrimex
