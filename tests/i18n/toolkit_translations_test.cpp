// Qt's own texts (the stock dialogs' buttons) follow the app's language through Qt's shipped
// translation files, and the catalogue's id lookups still answer beside them.
#include "async_test.h"
#include "i18n/catalogue_translator.h"
#include "i18n/locale_settings.h"
#include "i18n/toolkit_translations.h"

#include <QCoreApplication>
#include <QLocale>

#include <gtest/gtest.h>

namespace tavrimex {
namespace {

// Answers one fixed tag, so the language these tests start from does not depend on the machine
// they run on.
class NoDeviceLocales final : public DeviceLocaleSource {
public:
    QStringList preferredLocaleTags() const override { return {QStringLiteral("en-US")}; }
};

// Qt looks up the standard dialog buttons in this context. translate() gives the source text back
// when no translator knows it, so an English result can mean English or simply untranslated.
QString toolkitText(const char* source) {
    return QCoreApplication::translate("QPlatformTheme", source);
}

TEST(ToolkitTranslations, TheToolkitsButtonsFollowTheAppsLanguage) {
    // Declared first because the two objects below are built on it; locals go in reverse order, so
    // the settings are destroyed last.
    LocaleSettings settings{std::make_unique<NoDeviceLocales>()};
    ToolkitTranslations toolkit(settings);
    CatalogueTranslator catalogue(settings);
    // Qt asks the translator installed last before the older ones, and goes on to the next when
    // one has no text. No translator of the toolkit is reported as installed yet, as the next
    // check shows.
    QCoreApplication::installTranslator(&catalogue);
    EXPECT_EQ(toolkit.installedLocale(), std::nullopt);
    EXPECT_EQ(toolkitText("Cancel"), QStringLiteral("Cancel"));

    const struct {
        AppLocale locale;
        const char* cancel;
        const char* save;
    } rows[] = {
        {AppLocale::de, "Abbrechen", "Speichern"},
        {AppLocale::fr, "Annuler", "Enregistrer"},
        // European Portuguese saves with "Guardar" (Qt's only file is the Brazilian one).
        {AppLocale::zhHans, "取消", "保存"},
        {AppLocale::pt, "Cancelar", "Guardar"},
        // Qt ships no Swedish file of its base texts: the app's catalogue answers.
        {AppLocale::sv, "Avbryt", "Spara"},
        {AppLocale::en, "Cancel", "Save"},
    };
    // The rows run one after another on the same settings, so each one also shows that the texts
    // of the language before are gone. English comes last to prove the way back from a translated
    // state.
    for (const auto& row : rows) {
        SCOPED_TRACE(languageTag(row.locale).toStdString());
        test::runTask(settings.applyLocale(row.locale));
        EXPECT_EQ(toolkitText("Cancel"), QString::fromUtf8(row.cancel));
        EXPECT_EQ(toolkitText("Save"), QString::fromUtf8(row.save));
        // For Swedish just the texts are checked, not which locale the toolkit reports.
        if (row.locale != AppLocale::sv) {
            // The source texts of the buttons are English already, so English is reported as no
            // installed locale.
            EXPECT_EQ(toolkit.installedLocale(),
                      row.locale == AppLocale::en ? std::nullopt : std::optional<AppLocale>(row.locale));
        }
        // The catalogue's texts are still the catalogue's.
        EXPECT_EQ(qtTrId("common.cancel"), settings.currentTranslations().common().cancel());
    }
    // Taken out of the application while the object is still alive, so later tests do not look up
    // texts through it.
    QCoreApplication::removeTranslator(&catalogue);
}

// No CatalogueTranslator is installed in this test, so the German "Cancel" below must come through
// ToolkitTranslations itself, even without Qt's files. "Apply" has no such source and stays
// English.
TEST(ToolkitTranslations, AFolderWithoutQtsFilesLeavesTheToolkitUntranslated) {
    LocaleSettings settings{std::make_unique<NoDeviceLocales>()};
    ToolkitTranslations toolkit(settings, QStringLiteral("/nonexistent/translations"));
    test::runTask(settings.applyLocale(AppLocale::de));
    EXPECT_EQ(toolkit.installedLocale(), std::nullopt);
    EXPECT_EQ(toolkitText("Apply"), QStringLiteral("Apply"));
    // The file dialog's texts are the app's own.
    EXPECT_EQ(toolkitText("Cancel"), QStringLiteral("Abbrechen"));
}

// The source text and the expected text need not differ: Indonesian keeps "Folder" as it is.
// English is the opposite case, where "Parent Directory" is replaced by "Parent Folder", so the
// lookup must have an answer for English too.
TEST(ToolkitTranslations, TheFileDialogsTextsAndQLocaleFollowTheLanguage) {
    LocaleSettings settings{std::make_unique<NoDeviceLocales>()};
    ToolkitTranslations toolkit(settings);
    const struct {
        AppLocale locale;
        const char* context;
        const char* source;
        const char* text;
    } rows[] = {
        {AppLocale::el, "QFileDialog", "Look in:", "Αναζήτηση σε:"},
        {AppLocale::ro, "QFileSystemModel", "Date Modified", "Data modificării"},
        {AppLocale::id, "QAbstractFileIconProvider", "Folder", "Folder"},
        {AppLocale::de, "QAbstractFileIconProvider", "Folder", "Ordner"},
        {AppLocale::pt, "QFileDialog", "File &name:", "Nome do ficheiro:"},
        {AppLocale::fr, "QFileDialog", "%1 already exists.\nDo you want to replace it?",
         "Le fichier %1 existe déjà. Voulez-vous le remplacer\u00a0?"},
        {AppLocale::en, "QFileDialog", "Parent Directory", "Parent Folder"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(languageTag(row.locale).toStdString());
        test::runTask(settings.applyLocale(row.locale));
        EXPECT_EQ(QCoreApplication::translate(row.context, row.source), QString::fromUtf8(row.text));
        // A default-constructed QLocale is the application's default locale. Its name carries a
        // territory, as in "de_DE", so just the two letters of the language are compared.
        EXPECT_EQ(QLocale().name().left(2), languageTag(row.locale).left(2));
    }
}

} // namespace
} // namespace tavrimex
