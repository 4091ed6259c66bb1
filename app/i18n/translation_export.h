#pragma once

#include "i18n/app_locale.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tavrimex {

class Translations;

// Folder of the shipped language files inside the app's data folder (the folder that
// holds app.so): <data>/assets/i18n.
QString translationAssetDir(const QString& dataDir);

// "<tag>.json" of the stored language; "en.json" while the device language is followed.
QString translationAssetFileName(std::optional<AppLocale> storedLocale);

// appName in the shown language, " (", the tag ("en" when following the device), ").json".
QString suggestedTranslationFileName(const Translations& shown, std::optional<AppLocale> storedLocale);

// The shipped file's bytes, or none when it cannot be read.
std::optional<QByteArray> readTranslationAsset(const QString& assetDir,
                                               std::optional<AppLocale> storedLocale);

// Writes the bytes unchanged to the path, replacing it atomically, so a failed write never
// leaves a partial file. Returns the error text, or none on success.
std::optional<QString> writeTranslationFile(const QString& path, const QByteArray& bytes);

} // namespace tavrimex
