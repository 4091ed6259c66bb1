#include "i18n/toolkit_translations.h"

#include "i18n/key_lookup.h"
#include "i18n/locale_settings.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>

#include <atomic>
#include <cstring>

namespace tavrimex {

namespace {

struct ToolkitText {
    const char* context;
    const char* source;
    const char* key;
};

// Qt 6's sources of the texts its widget file dialog shows (Qt's mnemonics are left out:
// the dialog is used with the mouse and the Enter key).
constexpr ToolkitText kToolkitTexts[] = {
    {"QFileDialog", "Look in:", "fileDialog.lookIn"},
    {"QFileDialog", "File &name:", "fileDialog.fileName"},
    {"QFileDialog", "Files of type:", "fileDialog.fileType"},
    {"QFileDialog", "&Save", "fileDialog.save"},
    {"QPlatformTheme", "Save", "fileDialog.save"},
    {"QPlatformTheme", "Cancel", "common.cancel"},
    {"QPlatformTheme", "&Yes", "fileDialog.yes"},
    {"QPlatformTheme", "&No", "fileDialog.no"},
    {"QFileSystemModel", "Name", "fileDialog.name"},
    {"QFileSystemModel", "Size", "fileDialog.size"},
    {"QFileSystemModel", "Type", "fileDialog.type"},
    {"QFileSystemModel", "Date Modified", "fileDialog.modified"},
    {"QFileSystemModel", "Computer", "fileDialog.computer"},
    {"QAbstractFileIconProvider", "Folder", "fileDialog.folder"},
    {"QFileDialog", "%1 already exists.\nDo you want to replace it?", "fileDialog.replace"},
    {"QFileDialog", "Back", "fileDialog.back"},
    {"QFileDialog", "Forward", "fileDialog.forward"},
    {"QFileDialog", "Parent Directory", "fileDialog.parentFolder"},
    {"QFileDialog", "Create New Folder", "fileDialog.newFolder"},
    {"QFileDialog", "List View", "fileDialog.listView"},
    {"QFileDialog", "Detail View", "fileDialog.detailView"},
};

// Answers the texts above from the current language's catalogue, `{placeholder}` as Qt's
// `%1`. Qt may call translate() from any thread: it reads only the immutable tables of a
// translation object the settings never destroy.
class CatalogueToolkitTexts final : public QTranslator {
public:
    explicit CatalogueToolkitTexts(const LocaleSettings& settings)
        : m_settings(settings), m_current(&settings.currentTranslations()) {
        const auto follow = [this] { m_current.store(&m_settings.currentTranslations()); };
        connect(&settings, &LocaleSettings::currentLocaleChanged, this, follow);
        connect(&settings, &LocaleSettings::translationsChanged, this, follow);
    }

    QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                      int n) const override {
        const QString key = ToolkitTranslations::catalogueKeyFor(context, sourceText);
        if (key.isEmpty()) {
            return {};
        }
        static const QRegularExpression placeholder(QStringLiteral("\\{[^}]*\\}"));
        // Without the word joiners of the screens' Chinese and Japanese texts: the widgets
        // lay out their short labels on one line anyway.
        return i18n_detail::unfilledText(*m_current.load(), key, n)
            .remove(QChar(0x2060))
            .replace(placeholder, QStringLiteral("%1"));
    }
    bool isEmpty() const override { return false; }

private:
    const LocaleSettings& m_settings;
    std::atomic<const Translations*> m_current;
};

} // namespace

QString ToolkitTranslations::catalogueKeyFor(const char* context, const char* sourceText) {
    if (!context || !sourceText) {
        return {};
    }
    for (const ToolkitText& text : kToolkitTexts) {
        if (std::strcmp(text.context, context) == 0 && std::strcmp(text.source, sourceText) == 0) {
            return QString::fromLatin1(text.key);
        }
    }
    return {};
}

ToolkitTranslations::ToolkitTranslations(const LocaleSettings& settings, QString folder, QObject* parent)
    : QObject(parent),
      m_folder(folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : std::move(folder)),
      m_appTexts(std::make_unique<CatalogueToolkitTexts>(settings)) {
    connect(&settings, &LocaleSettings::currentLocaleChanged, this, &ToolkitTranslations::follow);
    follow(settings.currentLocale().value_or(AppLocaleUtils::baseLocale));
}

ToolkitTranslations::~ToolkitTranslations() {
    removeAll();
    QCoreApplication::removeTranslator(m_appTexts.get());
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
    // Installed last, so searched first.
    QCoreApplication::removeTranslator(m_appTexts.get());
    QCoreApplication::installTranslator(m_appTexts.get());
    QLocale::setDefault(toQLocale(locale));
    m_installed = m_translators.empty() ? std::nullopt : std::optional<AppLocale>(locale);
}

} // namespace tavrimex
