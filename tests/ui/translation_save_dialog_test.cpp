// The translation export's save dialog: a window of its own of Qt's file dialog, every text
// on it in the app's language (the catalogue's where Qt has none), the suggested file in the
// folder. With TAVRIMEX_DIALOG_SHOTS set to a folder, each language's dialog is written there
// as a picture for a person to look at.
#include "async_test.h"
#include "i18n/catalogue_translator.h"
#include "i18n/locale_settings.h"
#include "i18n/toolkit_translations.h"
#include "translations.h"
#include "ui/settings/translation_save_dialog.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tavrimex {
namespace {

// Gives the locale settings one fixed tag, so the outcome does not depend on the language of the
// machine that runs the tests.
class NoDeviceLocales final : public DeviceLocaleSource {
public:
    QStringList preferredLocaleTags() const override { return {QStringLiteral("en-US")}; }
};

// What the dialog shows at rest: its labels, its buttons, the column heads and each row's
// type.
struct Shown {
    QStringList labels;
    QStringList buttons;
    // Read from the model for every column, whether or not the view shows it.
    QStringList heads;
    // Runs parallel to `dates`: entry n of both comes from row n of the listing.
    QStringList types;
    QStringList dates;
    QString fileName;
};

// Takes a fresh snapshot on each call and keeps nothing, so it can be polled while the listing
// fills. The dialog has to be shown first: isVisible() is false for children of a hidden window,
// and the lists would come back empty.
Shown shownOn(QFileDialog& dialog) {
    Shown out;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().isEmpty()) {
            out.labels.push_back(label->text());
        }
    }
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        if (button->isVisible() && !button->text().isEmpty()) {
            out.buttons.push_back(button->text());
        }
    }
    // Takes the first visible view that is not the sidebar, since Qt's dialog holds several over
    // its files and shows one at a time.
    for (const QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>()) {
        if (!view->isVisible() || !view->model() || view->objectName() == QStringLiteral("sidebar")) {
            continue;
        }
        const QAbstractItemModel* model = view->model();
        // Columns and rows are counted under the view's root index, the folder on show; the file
        // system model is a tree, and without the index its top level would be counted instead.
        for (int c = 0; c < model->columnCount(view->rootIndex()); ++c) {
            out.heads.push_back(model->headerData(c, Qt::Horizontal).toString());
        }
        for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) {
            // Columns 2 and 3 are the type and the modification date, the same order the test
            // expects of the heads.
            out.types.push_back(model->index(r, 2, view->rootIndex()).data().toString());
            out.dates.push_back(model->index(r, 3, view->rootIndex()).data().toString());
        }
        // A tree's header is an item view too, so going on could list the same folder twice.
        break;
    }
    // Qt's own object name for the field; if it is not found, the name stays empty and the
    // comparison in the test fails.
    if (const QLineEdit* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        out.fileName = name->text();
    }
    return out;
}

// A catalogue text as the widgets show it: without the screens' word joiners.
QString shownText(const Translations& t, const QString& key) {
    // U+2060 has no width, so a text that kept it would look right in a failure message and still
    // compare unequal.
    return t.text(key).remove(QChar(0x2060));
}

class TranslationSaveDialogTest : public ::testing::TestWithParam<AppLocale> {};

TEST_P(TranslationSaveDialogTest, EveryTextSpeaksTheAppsLanguage) {
    const AppLocale locale = GetParam();
    LocaleSettings settings{std::make_unique<NoDeviceLocales>()};
    ToolkitTranslations toolkit(settings);
    CatalogueTranslator catalogue(settings);
    QCoreApplication::installTranslator(&catalogue);
    // Runs to its end before `t` is taken, so the expected texts are those of the language under
    // test.
    test::runTask(settings.applyLocale(locale));
    const Translations& t = settings.currentTranslations();

    QTemporaryDir home;
    // The one entry in the listed folder, which makes exactly one row; the suggested file is only
    // a name and is never created.
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Documents/notes")));
    const QString suggested = home.path() + QStringLiteral("/Documents/tavrimex-de.json");
    const std::unique_ptr<QFileDialog> dialog =
        makeTranslationSaveDialog(home.path() + QStringLiteral("/Documents"), suggested);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    // The folder's listing is read on a thread of the file system model.
    Shown shown;
    // Waits for the first row, at most 100 rounds of 20 ms, about two seconds. If none arrives,
    // the checks on the types and dates below fail.
    for (int i = 0; i < 100 && shownOn(*dialog).types.isEmpty(); ++i) {
        QTest::qWait(20);
    }
    shown = shownOn(*dialog);

    EXPECT_TRUE(dialog->isWindow()) << "a window of its own, as large as it needs";
    EXPECT_EQ(dialog->windowTitle(), t.text(u"languagePicker.editTranslation"));
    EXPECT_EQ(shown.fileName, QStringLiteral("tavrimex-de.json"));
    for (const char* key : {"fileDialog.lookIn", "fileDialog.fileName", "fileDialog.fileType"}) {
        EXPECT_TRUE(shown.labels.contains(shownText(t, QString::fromLatin1(key))))
            << key << " in " << shown.labels.join(u'|').toStdString();
    }
    EXPECT_TRUE(shown.buttons.contains(shownText(t, QStringLiteral("fileDialog.save"))))
        << shown.buttons.join(u'|').toStdString();
    EXPECT_TRUE(shown.buttons.contains(shownText(t, QStringLiteral("common.cancel"))))
        << shown.buttons.join(u'|').toStdString();
    // Only the first four heads are compared, in order; mid() on a shorter list returns what there
    // is, which then compares unequal.
    EXPECT_EQ(shown.heads.mid(0, 4), (QStringList{shownText(t, QStringLiteral("fileDialog.name")),
                                                  shownText(t, QStringLiteral("fileDialog.size")),
                                                  shownText(t, QStringLiteral("fileDialog.type")),
                                                  shownText(t, QStringLiteral("fileDialog.modified"))}));
    EXPECT_TRUE(shown.types.contains(shownText(t, QStringLiteral("fileDialog.folder"))))
        << shown.types.join(u'|').toStdString();

    // The folder's date in the app's language (Qt's model writes the system's).
    const QDateTime modified = QFileInfo(home.path() + QStringLiteral("/Documents/notes")).lastModified();
    // Comparing the whole list also checks that the folder is the only row.
    EXPECT_EQ(shown.dates, QStringList{toQLocale(locale).toString(modified, QLocale::ShortFormat)});

    const QString shots = qEnvironmentVariable("TAVRIMEX_DIALOG_SHOTS");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        dialog->grab().save(shots + QLatin1Char('/') + languageTag(locale) + QStringLiteral(".png"));
    }
    dialog->close();
    // The translator is a local of this run, so it is taken out before the next language's run
    // builds its own dialog.
    QCoreApplication::removeTranslator(&catalogue);
}

std::vector<AppLocale> allLocales() {
    std::vector<AppLocale> out;
    for (const AppLocale locale : AppLocaleUtils::locales()) {
        out.push_back(locale);
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Languages, TranslationSaveDialogTest, ::testing::ValuesIn(allLocales()),
                         [](const auto& info) {
                             // Test names may not hold a hyphen, so a tag such as zh-Hant would
                             // become zhHant.
                             QString tag = languageTag(info.param);
                             return tag.remove(u'-').toStdString();
                         });

} // namespace
} // namespace tavrimex
