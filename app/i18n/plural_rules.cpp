/*
 * Chooses the form of a plural text that fits a number. The number becomes PluralOperands, the
 * language code selects a category function from a shared table, and the category selects a form,
 * falling back to other and then to the bare digits. defaultPluralRule looks only at the number,
 * while each rule from builtinPluralRule is bound to a language code and consults the table. Both
 * tables are built on first use and not changed afterwards, which keeps pointers to the rules
 * valid.
 */
#include "i18n/plural_rules.h"

#include <QHash>

#include <array>
#include <cmath>

namespace tavrimex {

namespace {

bool inRange(qint64 value, qint64 low, qint64 high) {
    return value >= low && value <= high;
}

// n % m for the possibly fractional absolute value n, as CLDR defines it; "in range"
// tests on it only hold for whole results.
bool modInRange(const PluralOperands& o, qint64 m, qint64 low, qint64 high) {
    // 3.5 has v = 1 and f = 5 and is refused; 3.0 has f = 0 and is tested as 3.
    if (o.v != 0 && o.f != 0) {
        return false;
    }
    return inRange(o.i % m, low, high);
}

bool isInt(const PluralOperands& o, qint64 value) {
    // Compares the value and ignores trailing zeros: 1.0 equals 1 here, while tests that demand v
    // == 0 refuse it.
    return o.v == 0 ? o.i == value : (o.f == 0 && o.i == value);
}

// es, fr, it, pt: "many" for whole millions (1000000, 2000000, ...).
bool isWholeMillion(const PluralOperands& o) {
    // Zero is excluded by name because 0 % 1000000 is 0 too and would otherwise count as a whole
    // million.
    return o.v == 0 && o.i != 0 && o.i % 1000000 == 0;
}

PluralCategory slavicEast(const PluralOperands& o) { // ru, uk
    if (o.v != 0) {
        return PluralCategory::other;
    }
    const qint64 m10 = o.i % 10;
    const qint64 m100 = o.i % 100;
    // The last digit decides unless the last two are in the teens: 21 is one and 22 is few, but 11
    // and 12 fall through to many, as do 5 and 20.
    if (m10 == 1 && m100 != 11) {
        return PluralCategory::one;
    }
    if (inRange(m10, 2, 4) && !inRange(m100, 12, 14)) {
        return PluralCategory::few;
    }
    return PluralCategory::many;
}

PluralCategory polish(const PluralOperands& o) {
    if (o.v != 0) {
        return PluralCategory::other;
    }
    if (o.i == 1) {
        return PluralCategory::one;
    }
    // Only 1 itself is one, so 21 is many here, unlike in slavicEast. 22 is few and 12 is many.
    const qint64 m10 = o.i % 10;
    const qint64 m100 = o.i % 100;
    if (inRange(m10, 2, 4) && !inRange(m100, 12, 14)) {
        return PluralCategory::few;
    }
    return PluralCategory::many;
}

PluralCategory czech(const PluralOperands& o) {
    if (o.v != 0) {
        // Any visible decimals lead here, even 1.0; whole numbers from 5 upwards, and 0, get other
        // instead.
        return PluralCategory::many;
    }
    if (o.i == 1) {
        return PluralCategory::one;
    }
    return inRange(o.i, 2, 4) ? PluralCategory::few : PluralCategory::other;
}

PluralCategory arabic(const PluralOperands& o) {
    if (isInt(o, 0)) {
        return PluralCategory::zero;
    }
    if (isInt(o, 1)) {
        return PluralCategory::one;
    }
    if (isInt(o, 2)) {
        return PluralCategory::two;
    }
    // The exact tests for 0, 1 and 2 come first; from here the last two digits count. 103 gives 3
    // and is few, 111 gives 11 and is many, while 100, 101 and 102 give 0, 1 and 2 and end as
    // other.
    if (modInRange(o, 100, 3, 10)) {
        return PluralCategory::few;
    }
    if (modInRange(o, 100, 11, 99)) {
        return PluralCategory::many;
    }
    return PluralCategory::other;
}

PluralCategory romanian(const PluralOperands& o) {
    if (o.i == 1 && o.v == 0) {
        return PluralCategory::one;
    }
    // Few covers 0, any number with visible decimals, and last two digits from 1 to 19: 101 and
    // 119 are few, 20 and 120 are other.
    if (o.v != 0 || isInt(o, 0) || (!isInt(o, 1) && modInRange(o, 100, 1, 19))) {
        return PluralCategory::few;
    }
    return PluralCategory::other;
}

PluralCategory hebrew(const PluralOperands& o) {
    // The second half takes fractions below one: 0.5 is one, but 1.5 is other.
    if ((o.i == 1 && o.v == 0) || (o.i == 0 && o.v != 0)) {
        return PluralCategory::one;
    }
    if (o.i == 2 && o.v == 0) {
        return PluralCategory::two;
    }
    return PluralCategory::other;
}

// "one: i = 1 and v = 0" (en, de, nl, sv, fi, it, ...).
PluralCategory oneForIntegerOne(const PluralOperands& o) {
    return o.i == 1 && o.v == 0 ? PluralCategory::one : PluralCategory::other;
}

// "one: n = 1" (el, tr, es).
PluralCategory oneForExactlyOne(const PluralOperands& o) {
    // 1.0 is one here but other in oneForIntegerOne, which is the whole difference between the
    // two.
    return isInt(o, 1) ? PluralCategory::one : PluralCategory::other;
}

using CategoryFunction = PluralCategory (*)(const PluralOperands&);

// Keys are bare language codes, without script or country. The lambdas capture nothing, which lets
// them convert to the same plain function pointer as the named functions.
const QHash<QString, CategoryFunction>& categoryFunctions() {
    static const QHash<QString, CategoryFunction> functions = {
        {QStringLiteral("en"), oneForIntegerOne},
        {QStringLiteral("de"), oneForIntegerOne},
        {QStringLiteral("nl"), oneForIntegerOne},
        {QStringLiteral("sv"), oneForIntegerOne},
        {QStringLiteral("fi"), oneForIntegerOne},
        {QStringLiteral("el"), oneForExactlyOne},
        {QStringLiteral("tr"), oneForExactlyOne},
        {QStringLiteral("it"),
         [](const PluralOperands& o) {
             return isWholeMillion(o) ? PluralCategory::many : oneForIntegerOne(o);
         }},
        {QStringLiteral("es"),
         [](const PluralOperands& o) {
             return isWholeMillion(o) ? PluralCategory::many : oneForExactlyOne(o);
         }},
        {QStringLiteral("fr"),
         [](const PluralOperands& o) {
             // Looks at the integer part alone, so 0, 1 and 1.5 are all one; 2000000 goes on to
             // many and 2 to other.
             if (inRange(o.i, 0, 1)) {
                 return PluralCategory::one;
             }
             return isWholeMillion(o) ? PluralCategory::many : PluralCategory::other;
         }},
        {QStringLiteral("pt"),
         [](const PluralOperands& o) {
             if (inRange(o.i, 0, 1)) {
                 return PluralCategory::one;
             }
             return isWholeMillion(o) ? PluralCategory::many : PluralCategory::other;
         }},
        {QStringLiteral("cs"), czech},
        {QStringLiteral("pl"), polish},
        {QStringLiteral("ru"), slavicEast},
        {QStringLiteral("uk"), slavicEast},
        {QStringLiteral("ar"), arabic},
        {QStringLiteral("ro"), romanian},
        {QStringLiteral("he"), hebrew},
        {QStringLiteral("ja"), [](const PluralOperands&) { return PluralCategory::other; }},
        {QStringLiteral("ko"), [](const PluralOperands&) { return PluralCategory::other; }},
        {QStringLiteral("zh"), [](const PluralOperands&) { return PluralCategory::other; }},
        {QStringLiteral("id"), [](const PluralOperands&) { return PluralCategory::other; }},
        {QStringLiteral("vi"), [](const PluralOperands&) { return PluralCategory::other; }},
    };
    return functions;
}

QString pickOrOther(const PluralForms& forms, PluralCategory category, int n) {
    if (const auto& chosen = forms.form(category)) {
        return *chosen;
    }
    if (forms.other) {
        return *forms.other;
    }
    return QString::number(n);
}

} // namespace

QString pluralCategoryName(PluralCategory category) {
    // Indexed by the enum's value, so the names must stay in the order of PluralCategory.
    static const std::array<const char*, 6> names{"zero", "one", "two", "few", "many", "other"};
    return QString::fromLatin1(names[static_cast<size_t>(category)]);
}

const std::optional<QString>& PluralForms::form(PluralCategory category) const {
    switch (category) {
    case PluralCategory::zero:
        return zero;
    case PluralCategory::one:
        return one;
    case PluralCategory::two:
        return two;
    case PluralCategory::few:
        return few;
    case PluralCategory::many:
        return many;
    case PluralCategory::other:
        break;
    }
    return other;
}

std::optional<QString>& PluralForms::form(PluralCategory category) {
    // Reuses the const overload's switch. Casting const away is well defined because this overload
    // can only be called on an object that is not const.
    return const_cast<std::optional<QString>&>(std::as_const(*this).form(category));
}

PluralOperands PluralOperands::fromInteger(qint64 value) {
    PluralOperands o;
    // The sign is dropped, so -3 gets the same category as 3.
    o.i = value < 0 ? -value : value;
    o.n = static_cast<double>(o.i);
    return o;
}

std::optional<PluralOperands> PluralOperands::fromDecimal(QStringView text) {
    if (text.startsWith(u'-')) {
        text = text.mid(1);
    }
    const qsizetype dot = text.indexOf(u'.');
    const QStringView whole = dot < 0 ? text : text.left(dot);
    const QStringView fraction = dot < 0 ? QStringView() : text.mid(dot + 1);
    auto digitsOnly = [](QStringView s) {
        for (QChar c : s) {
            if (c < u'0' || c > u'9') {
                return false;
            }
        }
        return true;
    };
    // Bounded so the integer operands cannot overflow.
    constexpr qsizetype kMaxDigits = 15;
    // Refuses forms such as "", "5.", ".5", "+5" and "1.2.3"; in the last, the text after the
    // first dot still holds a dot and is not all digits.
    if (whole.isEmpty() || whole.size() > kMaxDigits || fraction.size() > kMaxDigits || !digitsOnly(whole) ||
        !digitsOnly(fraction) || (dot >= 0 && fraction.isEmpty())) {
        return std::nullopt;
    }
    PluralOperands o;
    o.i = whole.toLongLong();
    o.v = static_cast<int>(fraction.size());
    o.f = fraction.isEmpty() ? 0 : fraction.toLongLong();
    // f keeps trailing zeros and t drops them: "1.50" gives i = 1, v = 2, f = 50, t = 5 and n =
    // 1.5.
    QStringView trimmed = fraction;
    while (trimmed.endsWith(u'0')) {
        trimmed.chop(1);
    }
    o.t = trimmed.isEmpty() ? 0 : trimmed.toLongLong();
    o.n = static_cast<double>(o.i) + (o.v ? static_cast<double>(o.f) / std::pow(10.0, o.v) : 0.0);
    return o;
}

PluralCategory cardinalCategory(QStringView languageCode, const PluralOperands& operands) {
    const auto& functions = categoryFunctions();
    const auto it = functions.constFind(languageCode.toString());
    // An unknown code gives other, just as a language without plural forms does; hasCardinalRules
    // tells the two apart.
    return it == functions.constEnd() ? PluralCategory::other : (*it)(operands);
}

PluralCategory cardinalCategory(QStringView languageCode, qint64 n) {
    return cardinalCategory(languageCode, PluralOperands::fromInteger(n));
}

bool hasCardinalRules(QStringView languageCode) {
    return categoryFunctions().contains(languageCode.toString());
}

QString defaultPluralRule(int n, const PluralForms& forms) {
    // Compares n with its sign, so -1 is other here, while the built-in rule for "en" takes the
    // absolute value and gives one.
    const PluralCategory category = n == 0   ? PluralCategory::zero
                                    : n == 1 ? PluralCategory::one
                                             : PluralCategory::other;
    return pickOrOther(forms, category, n);
}

const PluralRule* builtinPluralRule(QStringView languageCode) {
    static const QHash<QString, PluralRule> rules = [] {
        QHash<QString, PluralRule> map;
        // Shorter than the table of category functions: "nl" and "pt" have categories but no rule
        // here, so a null result does not mean that cardinalCategory lacks the language.
        const char* codes[] = {"ar", "cs", "de", "en", "es", "fr", "he",
                               "it", "ja", "pl", "ru", "sv", "uk", "vi"};
        for (const char* code : codes) {
            const QString c = QString::fromLatin1(code);
            // The code is captured by value because c ends with each pass of the loop, while the
            // rule lives on in the static map.
            map.insert(c, [c](int n, const PluralForms& forms) {
                // A zero form wins over the language's own category. Without one, 0 takes the
                // usual path: other for "en", one for "fr".
                if (n == 0 && forms.zero) {
                    return *forms.zero;
                }
                return pickOrOther(forms, cardinalCategory(c, n), n);
            });
        }
        return map;
    }();
    const auto it = rules.constFind(languageCode.toString());
    return it == rules.constEnd() ? nullptr : &*it;
}

} // namespace tavrimex
