/*
 * Stores a language choice and exports the translation file of the stored language. Both tasks may
 * outlast the dialog, so they copy the callbacks they need before their first wait and ask the
 * lifetime token before touching the dialog again. The export reads the file before asking for a
 * path, so the save dialog opens only when there is something to write.
 */
#include "ui/settings/language_flow.h"

#include "core/settings/settings_notifier.h"
#include "i18n/translation_export.h"
#include "translations.h"

#include <QByteArray>

namespace tavrimex {

LanguageFlow::LanguageFlow(SettingsNotifier& settings, TextSource texts, QString assetDir,
                           std::function<void()> initTray, SaveFileDialogFn saveDialog, ToastFn errorToast,
                           std::function<void()> close)
    : m_settings(settings), m_texts(std::move(texts)), m_assetDir(std::move(assetDir)),
      m_initTray(std::move(initTray)), m_saveDialog(std::move(saveDialog)),
      m_errorToast(std::move(errorToast)), m_close(std::move(close)) {}

LanguageFlow::~LanguageFlow() = default;

QCoro::Task<> LanguageFlow::choose(std::optional<AppLocale> locale) {
    const Lifetime dialog = m_alive.watch();
    std::function<void()> initTray = m_initTray;
    std::function<void()> close = m_close;
    // Stays unset when no locale was chosen, so the setting is cleared rather than given a tag.
    std::optional<QString> tag;
    if (locale) {
        tag = languageTag(*locale);
    }
    co_await m_settings.setLocale(tag);
    // The tray is rebuilt after the store has ended, and even if the dialog is gone; only closing
    // depends on the dialog.
    initTrayIgnoringFailure(initTray);
    if (alive(dialog) && close) {
        close();
    }
}

std::optional<AppLocale> LanguageFlow::storedLocale() const {
    // Only a tag that names one of the shipped languages can choose a file.
    const std::optional<QString>& tag = m_settings.state().locale;
    return tag ? appLocaleFromTag(*tag) : std::nullopt;
}

QString LanguageFlow::exportAssetName() const {
    return translationAssetFileName(storedLocale());
}

QString LanguageFlow::exportSuggestedName() const {
    return suggestedTranslationFileName(m_texts(), storedLocale());
}

QCoro::Task<> LanguageFlow::exportTranslationFile() {
    const Lifetime dialog = m_alive.watch();
    ToastFn toast = m_errorToast;
    // Taken once, so the bytes and the suggested name belong to the same language even if the
    // setting changes while the save dialog is open.
    const std::optional<AppLocale> locale = storedLocale();
    const std::optional<QByteArray> bytes = readTranslationAsset(m_assetDir, locale);
    if (!bytes) {
        co_return;
    }
    const SaveFileDialogFn saveDialog = m_saveDialog;
    const QString suggested = suggestedTranslationFileName(m_texts(), locale);
    const std::optional<QString> path = co_await saveDialog(suggested);
    // No path means the user chose none, so the export ends without a message.
    if (!path) {
        co_return;
    }
    const std::optional<QString> error = writeTranslationFile(*path, *bytes);
    // The file is written even when the dialog has closed; only the error toast is then dropped.
    if (error && alive(dialog)) {
        toast(*error);
    }
}

} // namespace tavrimex
