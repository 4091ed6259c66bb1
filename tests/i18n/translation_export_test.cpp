/*
 * Checks the way a translation file takes out of the app: a stored locale gives the asset's file
 * name, the asset is read as bytes, and the bytes are written to a target that is then read back
 * and compared. A missing locale takes the same way as a chosen one and ends at the English file.
 * The failure cases use temporary folders, so nothing outside them is written.
 */
#include "i18n/translation_export.h"
#include "translations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tavrimex {
namespace {

// A file that cannot be opened gives empty bytes, the same as an empty file. A caller comparing
// two results must first make sure that one is not empty.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(TranslationExport, CopiesTheShippedFileByteForByte) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString assets = QStringLiteral(TAVRIMEX_I18N_DATA_ASSETS);
    for (std::optional<AppLocale> stored :
         {std::optional<AppLocale>(), std::optional(AppLocale::ja), std::optional(AppLocale::zhHant)}) {
        const QString name = translationAssetFileName(stored);
        const QByteArray source = readAll(QStringLiteral(TAVRIMEX_I18N_SOURCE_DIR) + u'/' + name);
        // Without this check a missing source could pass for an empty one and make the comparison
        // below worthless.
        ASSERT_FALSE(source.isEmpty()) << name.toStdString();
        const auto bytes = readTranslationAsset(assets, stored);
        ASSERT_TRUE(bytes) << name.toStdString();
        const QString target = dir.filePath(QStringLiteral("out.json"));
        // The result is an optional error, so false means the file was written. The target keeps
        // its name through the loop, so the second and third rounds replace an existing file.
        ASSERT_FALSE(writeTranslationFile(target, *bytes));
        EXPECT_EQ(readAll(target), source) << name.toStdString();
    }
}

TEST(TranslationExport, FileNames) {
    Translations en;
    EXPECT_EQ(translationAssetFileName(std::nullopt), QStringLiteral("en.json"));
    EXPECT_EQ(translationAssetFileName(AppLocale::zhHans), QStringLiteral("zh-Hans.json"));
    EXPECT_EQ(suggestedTranslationFileName(en, std::nullopt), QStringLiteral("Tavrimex (en).json"));
    EXPECT_EQ(suggestedTranslationFileName(en, AppLocale::zhHant), QStringLiteral("Tavrimex (zh-Hant).json"));
    EXPECT_EQ(translationAssetDir(QStringLiteral("/opt/app/data")),
              QStringLiteral("/opt/app/data/assets/i18n"));
}

TEST(TranslationExport, FailuresLeaveNoPartialFile) {
    QTemporaryDir dir;
    // The folder was just created and holds no asset, so the reader answers with no value.
    EXPECT_FALSE(readTranslationAsset(dir.path(), AppLocale::de));
    // Replacing keeps the old file whole until the new one is complete.
    const QString target = dir.filePath(QStringLiteral("keep.json"));
    ASSERT_FALSE(writeTranslationFile(target, "old"));
    ASSERT_FALSE(writeTranslationFile(target, "{\"new\": true}\n"));
    EXPECT_EQ(readAll(target), QByteArray("{\"new\": true}\n"));
    // The parent folders do not exist and the writer does not create them; it must give an error
    // with a text in it.
    const auto error = writeTranslationFile(dir.filePath(QStringLiteral("missing/dir/x.json")), "x");
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("missing/dir/x.json"))));
}

} // namespace
} // namespace tavrimex
