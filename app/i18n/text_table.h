#pragma once

#include "i18n/locale_meta.h"
#include "i18n/text_entry.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <initializer_list>
#include <span>

namespace tavrimex {

namespace i18n_detail {

struct TextArgument {
    QStringView name;
    QString value;
};

// The static text without a copy.
QString constantText(const TextEntry& entry);
// Replaces each "{name}" of the template with its argument in one pass over the template;
// inserted values are never scanned again, so a value such as "{error}" or "%1" stays as
// it is. Braces that name no argument are kept.
QString formatText(const TextEntry& entry, std::initializer_list<TextArgument> arguments);
QString formatTemplate(QStringView text, std::initializer_list<TextArgument> arguments);
QString formatTemplate(QStringView text, std::span<const TextArgument> arguments);
// Six entries in the order zero, one, two, few, many, other; each given form is built with
// n in decimal digits and handed to the object's rule (or the built-in rule of its code).
QString pluralText(const LocaleMeta& meta, const TextEntry* forms, int n);
QStringList textList(const TextEntry* entries, int count);

} // namespace i18n_detail

} // namespace tavrimex
