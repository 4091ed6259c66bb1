#include "i18n/catalogue_translator.h"

#include "i18n/key_lookup.h"
#include "i18n/locale_settings.h"

namespace tavrimex {

CatalogueTranslator::CatalogueTranslator(const LocaleSettings& settings, QObject* parent)
    : QTranslator(parent), m_settings(settings), m_current(&settings.currentTranslations()) {
    connect(&settings, &LocaleSettings::currentLocaleChanged, this, &CatalogueTranslator::follow);
    // A language made current before its load ended shows English until its object is
    // stored; a new plural rule replaces the current object.
    connect(&settings, &LocaleSettings::translationsChanged, this, &CatalogueTranslator::follow);
}

CatalogueTranslator::~CatalogueTranslator() = default;

void CatalogueTranslator::follow() {
    const Translations* now = &m_settings.currentTranslations();
    if (m_current.exchange(now) != now) {
        emit textsChanged();
    }
}

QString CatalogueTranslator::translate(const char* context, const char* sourceText,
                                       const char* disambiguation, int n) const {
    Q_UNUSED(disambiguation);
    if ((context && *context) || !sourceText) {
        return {};
    }
    // An unknown id comes back as itself, with a warning.
    return i18n_detail::unfilledText(*m_current.load(), QString::fromUtf8(sourceText), n);
}

bool CatalogueTranslator::isEmpty() const {
    return false;
}

QString CatalogueTranslator::currentLanguageTag() const {
    return languageTag(m_current.load()->meta().locale);
}

} // namespace tavrimex
