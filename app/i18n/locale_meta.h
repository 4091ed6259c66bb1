#pragma once

#include "i18n/app_locale.h"
#include "i18n/plural_rules.h"

#include <QVariantMap>

namespace tavrimex {

// The metadata of one translation object, fixed for the object's life: a new plural rule
// or a new overrides map means a new object.
struct LocaleMeta {
    AppLocale locale = AppLocale::en;
    // Carried so that an object rebuilt for the same language keeps it; no text reads it.
    QVariantMap overrides;
    // Empty: plural keys use the built-in rule of the language code.
    PluralRule cardinalResolver;
};

using CatalogueMetadata = LocaleMeta;

} // namespace tavrimex
