#pragma once

#include "i18n/app_locale.h"

#include <QObject>
#include <QString>
#include <QTranslator>

#include <memory>
#include <optional>
#include <vector>

namespace tavrimex {

class LocaleSettings;

// The toolkit's own texts (the buttons and labels of Qt's file dialog and other stock
// controls) in the app's current language: Qt's shipped translation files, "qt_<language>"
// (the base module's texts, such as the dialog buttons) and "qtdeclarative_<language>" (Qt
// Quick's own texts, as far as Qt has translated them), installed on the application while this object lives
// and swapped whenever the current language changes. English, and a language Qt ships no file for, leave the
// toolkit's texts untranslated.
class ToolkitTranslations final : public QObject {
    Q_OBJECT

public:
    // settings must outlive this object. The folder defaults to Qt's translations folder.
    explicit ToolkitTranslations(const LocaleSettings& settings, QString folder = {},
                                 QObject* parent = nullptr);
    ~ToolkitTranslations() override;

    // The language whose files are installed, none when the toolkit's texts are untranslated.
    std::optional<AppLocale> installedLocale() const { return m_installed; }

    // How Qt's translation files name a language ("de", "zh_CN", "pt_BR").
    static QString fileSuffixFor(AppLocale locale);

private:
    void follow(AppLocale locale);
    void removeAll();

    QString m_folder;
    std::vector<std::unique_ptr<QTranslator>> m_translators;
    std::optional<AppLocale> m_installed;
};

} // namespace tavrimex
