#pragma once

#include "core/async/lifetime_token.h"
#include "i18n/app_locale.h"
#include "ui/shared/flow_ports.h"
#include "ui/shared/text_source.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace tavrimex {

class SettingsNotifier;

// The language dialog and its export.
class LanguageFlow {
public:
    LanguageFlow(SettingsNotifier& settings, TextSource texts, QString assetDir,
                 std::function<void()> initTray, SaveFileDialogFn saveDialog, ToastFn errorToast,
                 std::function<void()> close);
    ~LanguageFlow();

    // None follows the device language.
    QCoro::Task<> choose(std::optional<AppLocale> locale);
    std::optional<AppLocale> storedLocale() const;
    // The asset of the stored language and the name the save dialog suggests.
    QString exportAssetName() const;
    QString exportSuggestedName() const;
    QCoro::Task<> exportTranslationFile();

private:
    SettingsNotifier& m_settings;
    TextSource m_texts;
    QString m_assetDir;
    std::function<void()> m_initTray;
    SaveFileDialogFn m_saveDialog;
    ToastFn m_errorToast;
    std::function<void()> m_close;
    LifetimeToken m_alive;
};

} // namespace tavrimex
