#pragma once

#include "i18n/key_lookup.h"
#include "translations.h"

#include <QString>
#include <QVariantMap>

namespace tavrimex {

// A text whose catalogue key is newer than some catalogues: the key's text when the
// catalogue has it, else the English text given here (an unknown key would show its path).
inline QString catalogueText(const Translations& texts, const QString& path, const QString& english,
                             const QVariantMap& args = {}) {
    const QString text = texts.text(path, args);
    return text == path ? fillPlaceholders(english, args) : text;
}

} // namespace tavrimex
