#pragma once

#include "ui/settings/language_screens.h"

#include <functional>
#include <utility>

namespace tavrimex::test {

// What a test of the language dialog watches; each hook may stay unset.
struct LanguageHooks {
    SaveFileDialogFn saveDialog;
    ToastFn errorToast;
    std::function<void()> initTray;
};

// Sets the dialog's adapter up over the given settings and texts, exporting from the shipped
// catalogues (TRANSLATION_ASSET_DIR of the test's build).
inline void setUpLanguageScreens(LanguageScreens& model, SettingsNotifier& settings, TextSource texts,
                                 LanguageHooks hooks) {
    LanguageScreens::Deps deps;
    deps.settings = &settings;
    deps.texts = std::move(texts);
    deps.assetDir = QStringLiteral(TRANSLATION_ASSET_DIR);
    deps.saveDialog = std::move(hooks.saveDialog);
    deps.errorToast = std::move(hooks.errorToast);
    deps.initTray = std::move(hooks.initTray);
    model.setUp(std::move(deps));
}

} // namespace tavrimex::test
