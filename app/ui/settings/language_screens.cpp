#include "ui/settings/language_screens.h"

#include "core/providers/provider_container.h"
#include "i18n/locale_settings.h"
#include "i18n/translation_export.h"
#include "translations.h"
#include "ui/settings/translation_save_dialog.h"
#include "ui/shared/app_services.h"
#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/quick_language_list.h"
#include "ui/shared/toast_presenter.h"
#include "ui/shared/ui_context.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlEngine>

namespace tavrimex {

LanguageScreens::LanguageScreens(QObject* parent) : QObject(parent) {}

LanguageScreens::~LanguageScreens() = default;

namespace {
// A plain function, not a lambda coroutine: the GCC 12 coroutine rules in the README.
// Over the window the export was asked from.
QCoro::Task<std::optional<QString>> askForSavePath(QPointer<LanguageDialogViewModel> model) {
    if (!model) {
        co_return std::nullopt;
    }
    // Named values, not temporaries in the co_await: the GCC 12 coroutine rules in the README.
    const QString folder = model->exportFolder().toLocalFile();
    const QString suggested = model->exportSuggestedFile().toLocalFile();
    std::optional<QString> path =
        co_await askForTranslationFile(folder, suggested, QGuiApplication::focusWindow());
    co_return path;
}
} // namespace

void LanguageScreens::componentComplete() {
    UiContext* context = UiContext::attachedTo(qmlEngine(this));
    AppServices* services = context ? context->services() : nullptr;
    if (!services) {
        return;
    }
    LocaleSettings* locales = &services->locale;
    QPointer<ToastPresenter> toasts(context->toasts());
    LanguageDialogPorts ports;
    ports.settings = &services->container.settings();
    ports.locales = locales;
    ports.fontFamily = themeFontFamilies();
    ports.loadAllLocales = [locales] { return locales->loadAllLocales(); };
    ports.texts = [locales]() -> const Translations& { return locales->currentTranslations(); };
    // The files ship beside app.so, in the data folder next to the executable.
    ports.assetDir = translationAssetDir(QCoreApplication::applicationDirPath() + QStringLiteral("/data"));
    // The save dialog opens where the model, made below, says.
    auto model = std::make_shared<QPointer<LanguageDialogViewModel>>();
    ports.saveDialog = [model](QString) { return askForSavePath(*model); };
    ports.errorToast = [toasts](QString text) {
        if (toasts) {
            toasts->showErrorToast(text);
        }
    };
    ports.initTray = services->initTray;
    m_model = std::make_unique<LanguageDialogViewModel>(std::move(ports));
    *model = m_model.get();
    emit modelChanged();
}

} // namespace tavrimex
