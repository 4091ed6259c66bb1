#include "i18n/toolkit_translations.h"

#include "i18n/locale_settings.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace tavrimex {

ToolkitTranslations::ToolkitTranslations(const LocaleSettings& settings, QString folder, QObject* parent)
    : QObject(parent),
      m_folder(folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : std::move(folder)) {
    connect(&settings, &LocaleSettings::currentLocaleChanged, this, &ToolkitTranslations::follow);
    follow(settings.currentLocale().value_or(AppLocaleUtils::baseLocale));
}

ToolkitTranslations::~ToolkitTranslations() {
    removeAll();
}

QString ToolkitTranslations::fileSuffixFor(AppLocale locale) {
    // Qt names its Chinese files by country, not by script, and has Portuguese by country
    // only (its Qt Quick texts in the Brazilian one).
    switch (locale) {
    case AppLocale::pt:
        return QStringLiteral("pt_BR");
    case AppLocale::zhHans:
        return QStringLiteral("zh_CN");
    case AppLocale::zhHant:
        return QStringLiteral("zh_TW");
    default:
        return languageCode(locale);
    }
}

void ToolkitTranslations::removeAll() {
    for (const std::unique_ptr<QTranslator>& translator : m_translators) {
        QCoreApplication::removeTranslator(translator.get());
    }
    m_translators.clear();
}

void ToolkitTranslations::follow(AppLocale locale) {
    if (m_installed == locale) {
        return;
    }
    // The new files are loaded before the old ones go, so a lookup in between finds one.
    std::vector<std::unique_ptr<QTranslator>> next;
    if (locale != AppLocaleUtils::baseLocale) {
        for (const QString& prefix : {QStringLiteral("qt_"), QStringLiteral("qtdeclarative_")}) {
            auto translator = std::make_unique<QTranslator>();
            if (translator->load(prefix + fileSuffixFor(locale), m_folder)) {
                next.push_back(std::move(translator));
            }
        }
    }
    for (const std::unique_ptr<QTranslator>& translator : next) {
        QCoreApplication::installTranslator(translator.get());
    }
    removeAll();
    m_translators = std::move(next);
    m_installed = m_translators.empty() ? std::nullopt : std::optional<AppLocale>(locale);
}

} // namespace tavrimex
