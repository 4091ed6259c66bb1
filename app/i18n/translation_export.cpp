/*
 * Finds a shipped language file, reads its bytes and saves them under a path and suggested name.
 * File name and suggestion both take their tag from exportTag, so they agree on the language.
 * Failures come back as an empty optional when reading and as an error text when writing.
 */
#include "i18n/translation_export.h"

#include "translations.h"

#include <QFile>
#include <QSaveFile>

namespace tavrimex {

namespace {

// The largest shipped language file is well under this; a bigger file is not ours.
constexpr qint64 kMaxAssetBytes = 4 * 1024 * 1024;

// With no stored language the tag is "en" even if another language is shown, so a German app name
// can be followed by "(en)".
QString exportTag(std::optional<AppLocale> storedLocale) {
    return languageTag(storedLocale.value_or(AppLocale::en));
}

} // namespace

QString translationAssetDir(const QString& dataDir) {
    return dataDir + QStringLiteral("/assets/i18n");
}

QString translationAssetFileName(std::optional<AppLocale> storedLocale) {
    return exportTag(storedLocale) + QStringLiteral(".json");
}

QString suggestedTranslationFileName(const Translations& shown, std::optional<AppLocale> storedLocale) {
    return shown.appName() + QStringLiteral(" (") + exportTag(storedLocale) + QStringLiteral(").json");
}

std::optional<QByteArray> readTranslationAsset(const QString& assetDir,
                                               std::optional<AppLocale> storedLocale) {
    QFile file(assetDir + u'/' + translationAssetFileName(storedLocale));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxAssetBytes) {
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    // readAll returns whatever it got before an error, so only this check tells a broken read from
    // a short or empty file.
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<QString> writeTranslationFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    if (file.write(bytes) != bytes.size()) {
        // The text is taken before cancelWriting so that it describes the failed write.
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit()) {
        return file.errorString();
    }
    return std::nullopt;
}

} // namespace tavrimex
