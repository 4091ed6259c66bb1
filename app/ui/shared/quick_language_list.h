#pragma once

#include "ui/shared/language_list_model.h"
#include "ui/shared/theme.h"

#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace tavrimex {

// The language list under its own name, for the views' typed properties and its roles.
struct LanguageListModelForeign {
    Q_GADGET
    QML_FOREIGN(tavrimex::LanguageListModel)
    QML_NAMED_ELEMENT(LanguageListModel)
    QML_UNCREATABLE("Made by the language screens' adapters")
};

// The font family the theme gives each language's own screens, for the language lists.
inline std::function<QString(AppLocale)> themeFontFamilies() {
    return [](AppLocale locale) { return themeFontFamily(locale); };
}

} // namespace tavrimex
