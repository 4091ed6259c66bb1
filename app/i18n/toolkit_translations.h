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
//
// Above Qt's files, the file dialog's visible texts (its labels and buttons, the column heads,
// the type of a folder or file, the question before a file is replaced) come from the app's
// catalogue, group "fileDialog", in every language: Qt ships no file for some of the app's
// languages (Greek, Indonesian, Romanian, Swedish, European Portuguese) and leaves the
// file types untranslated in all. QLocale's default follows the language too, so the
// dialog's dates and sizes are written the language's way.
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

    // The catalogue key ("fileDialog.lookIn") that answers one of Qt's own texts, by its
    // context and source ("QFileDialog", "Look in:"); empty for a text the catalogue leaves
    // to Qt.
    static QString catalogueKeyFor(const char* context, const char* sourceText);

private:
    void follow(AppLocale locale);
    void removeAll();

    QString m_folder;
    std::unique_ptr<QTranslator> m_appTexts;
    std::vector<std::unique_ptr<QTranslator>> m_translators;
    std::optional<AppLocale> m_installed;
};

} // namespace tavrimex
