/*
 * Turns the static UTF-16 entries of the language tables into QStrings and picks plural forms.
 * Placeholders are filled by one left-to-right scan in formatTemplate, which the other formatting
 * functions end up in. For a plural, pluralText first fills each form the table gives, then passes
 * them to the rule that ruleFor chooses: the object's own, the built-in one of its language, or
 * the default.
 */
#include "i18n/text_table.h"

#include "i18n/i18n_logging.h"

#include <QMutex>
#include <QSet>

namespace tavrimex::i18n_detail {

QString constantText(const TextEntry& entry) {
    if (!entry.data) {
        return {};
    }
    // The string points into the entry's own array, so that array must outlive it; changing the
    // string makes Qt copy the text first.
    return QString::fromRawData(reinterpret_cast<const QChar*>(entry.data), entry.size);
}

QString formatTemplate(QStringView text, std::initializer_list<TextArgument> arguments) {
    return formatTemplate(text, std::span<const TextArgument>(arguments.begin(), arguments.size()));
}

QString formatTemplate(QStringView text, std::span<const TextArgument> arguments) {
    QString out;
    out.reserve(text.size() + 32);
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(u'{', pos);
        if (open < 0) {
            break;
        }
        const qsizetype close = text.indexOf(u'}', open + 1);
        if (close < 0) {
            break;
        }
        const QStringView name = text.mid(open + 1, close - open - 1);
        const TextArgument* match = nullptr;
        for (const TextArgument& argument : arguments) {
            if (argument.name == name) {
                match = &argument;
                break;
            }
        }
        if (match) {
            out += text.mid(pos, open - pos);
            out += match->value;
            pos = close + 1;
        } else {
            // Only the opening brace is given up, so a placeholder inside it is still found: "{a
            // {n}}" with n = 5 first tries the name "a {n", then "n", and gives "{a 5}".
            out += text.mid(pos, open + 1 - pos);
            pos = open + 1;
        }
    }
    out += text.mid(pos);
    return out;
}

QString formatText(const TextEntry& entry, std::initializer_list<TextArgument> arguments) {
    return formatTemplate(QStringView(entry.data, entry.size), arguments);
}

namespace {

const PluralRule& ruleFor(const LocaleMeta& meta) {
    if (meta.cardinalResolver) {
        return meta.cardinalResolver;
    }
    const QString code = languageCode(meta.locale);
    if (const PluralRule* builtin = builtinPluralRule(code)) {
        return *builtin;
    }
    // Qt's translators (qsTrId) may read plural texts from other threads.
    static QMutex mutex;
    static QSet<QString> warned;
    bool first = false;
    {
        QMutexLocker lock(&mutex);
        first = !warned.contains(code);
        warned.insert(code);
    }
    if (first) {
        qCWarning(lcI18n).noquote() << "No plural rule for language" << code << "- using the default rule";
    }
    static const PluralRule fallback = defaultPluralRule;
    return fallback;
}

} // namespace

QString pluralText(const LocaleMeta& meta, const TextEntry* forms, int n) {
    PluralForms given;
    const QString number = QString::number(n);
    // c is both the index into forms and the enum value, so PluralCategory and the six entries
    // must keep the same order.
    for (int c = 0; c < 6; ++c) {
        if (forms[c].data) {
            given.form(static_cast<PluralCategory>(c)) = formatText(forms[c], {{u"n", number}});
        }
    }
    return ruleFor(meta)(n, given);
}

QStringList textList(const TextEntry* entries, int count) {
    QStringList list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        list.append(constantText(entries[i]));
    }
    return list;
}

} // namespace tavrimex::i18n_detail
