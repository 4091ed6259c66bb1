/*
 * Connects the settings page in QML to the running app. Once the page is complete, the app's
 * services are wrapped into callbacks and handed to the page's view model; the open functions then
 * start coroutines that show a dialog and, for some, refresh the page when it closes. These
 * coroutines can outlast the page, so they hold QPointers to the dialog service and the page and
 * test them before use. The raw pointers to the locale settings and the container have no such
 * test: the app's services must outlive the callbacks made here.
 */
#include "ui/settings/settings_screens.h"

#include "core/providers/provider_container.h"
#include "core/settings/settings_notifier.h"
#include "i18n/app_locale.h"
#include "i18n/locale_settings.h"
#include "translations.h"
#include "ui/settings/network_settings_dialog_view_model.h"
#include "ui/settings/primary_color_dialog_view_model.h"
#include "ui/settings/settings_app_ports.h"
#include "ui/settings/settings_page_view_model.h"
#include "ui/shared/app_services.h"
#include "ui/shared/clear_history.h"
#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/route_stack.h"
#include "ui/shared/theme.h"
#include "ui/shared/toast_presenter.h"
#include "ui/shared/ui_context.h"

#include <QDesktopServices>
#include <QQmlEngine>
#include <QUrl>

namespace tavrimex {

namespace {

// QCoro tasks begin running when they are called, and destroying the Task object detaches the
// coroutine instead of cancelling it. The flow therefore continues after this returns, and no
// caller learns its result.
void start(QCoro::Task<> task) {
    QCoro::Task<> running = std::move(task);
}

// Stands in for the text dialog when the dialog service is gone. It has the same task type as the
// real call and finishes at once with no text, which the flow reads like a cancel.
QCoro::Task<std::optional<QString>> noText() {
    co_return std::nullopt;
}
QCoro::Task<std::optional<bool>> noAnswer() {
    co_return std::nullopt;
}

// The catalogue is looked up on each call instead of being captured, so a text source made before
// a language change gives the new texts afterwards.
TextSource textsOf(AppServices& services) {
    LocaleSettings* locale = &services.locale;
    return [locale]() -> const Translations& { return locale->currentTranslations(); };
}

ToastFn errorToastOf(UiContext& context) {
    QPointer<ToastPresenter> toasts(context.toasts());
    return [toasts](QString text) {
        if (toasts) {
            toasts->showErrorToast(text);
        }
    };
}

// Gives none both when the container throws and when it holds a null value; seedColor then falls
// back to the default colour. Otherwise the value is read as a 32-bit ARGB number.
std::optional<ArgbColor> systemAccentOf(ProviderContainer& container) {
    try {
        const QVariant accent = container.dynamicColors();
        if (!accent.isNull()) {
            return ArgbColor{accent.value<quint32>()};
        }
    } catch (const ProviderError&) {
        // No accent colour was supplied at start-up.
    }
    return std::nullopt;
}

// Needs a context with services, since they are dereferenced at the end; the callers in this file
// check that first. The returned callbacks watch the context through a QPointer and do nothing, or
// report the window as not mounted, once it is gone.
SettingsPagePorts portsOf(UiContext& context) {
    QPointer<UiContext> ctx(&context);
    // The frame follows the theme now in effect, which for "system" is the platform's.
    auto brightness = [ctx](AppThemeMode) {
        if (ctx && ctx->services() && ctx->services()->applyWindowBrightness) {
            ctx->services()->applyWindowBrightness(ctx->theme()->isDark());
        }
    };
    auto mounted = [ctx] { return ctx && ctx->navigator()->isMounted(); };
    return appSettingsPagePorts(*context.services(), brightness, mounted);
}

// Shows one view over its model and lets the model go with it.
template <typename Model>
QCoro::Task<QVariant> showOwned(QPointer<QuickDialogService> dialogs, QString view,
                                std::unique_ptr<Model> model) {
    if (!dialogs) {
        co_return QVariant();
    }
    // The model is a parameter of this coroutine and so lives in its frame, which stays until the
    // view has closed. The view gets only a plain pointer. Without a dialog service the model is
    // dropped unused.
    co_return co_await dialogs->showView(view, model.get());
}

QCoro::Task<> showThen(QPointer<QuickDialogService> dialogs, QString view,
                       QPointer<SettingsPageViewModel> page) {
    if (dialogs) {
        co_await dialogs->showView(view, nullptr);
    }
    // The page may have been destroyed while the view was open, so it is tested only after the
    // wait.
    if (page) {
        page->refresh();
    }
}

// Adapts a task with a result to the plain task that start takes; the dialog's answer is not
// needed.
QCoro::Task<> ignoreResult(QCoro::Task<QVariant> task) {
    co_await task;
}

} // namespace

SettingsScreens::SettingsScreens(QObject* parent) : QObject(parent) {}

SettingsScreens::~SettingsScreens() = default;

SettingsPageViewModel* SettingsScreens::page() const {
    return m_page.get();
}

void SettingsScreens::componentComplete() {
    // The context is looked up here and not in the constructor, because the QML engine is known
    // for this object only once QML has created it. Without a context or services m_page stays
    // null, and the functions that need it return early.
    m_context = UiContext::attachedTo(qmlEngine(this));
    if (!m_context || !m_context->services()) {
        return;
    }
    AppServices& services = *m_context->services();
    QPointer<QuickDialogService> dialogs(m_context->dialogs());
    TextInputDialogFn textInput = [dialogs](QString title, QString initial, bool numeric) {
        return dialogs ? dialogs->textInput(title, initial, numeric) : noText();
    };
    m_page = std::make_unique<SettingsPageViewModel>(
        services.container.settings(), textsOf(services), portsOf(*m_context), std::move(textInput),
        errorToastOf(*m_context), systemAccentOf(services.container));
    SettingsPageViewModel::ReadPorts sources;
    LocaleSettings* locale = &services.locale;
    sources.languageName = [locale](const QString& tag) {
        // A tag that matches no known locale gives an empty name instead of failing.
        const std::optional<AppLocale> chosen = appLocaleFromTag(tag);
        return chosen ? locale->languageNameOf(*chosen) : QString();
    };
    sources.history = &services.container.history();
    ProviderContainer* container = &services.container;
    sources.resetDone = [container] { return container->persistence().resetDone(); };
    // The read ports are set before pageChanged is emitted, so bindings that wake on that signal
    // find a model that can already answer for language, history and reset.
    m_page->setReadPorts(std::move(sources));
    // A catalogue loaded later gives the language row its name.
    connect(locale, &LocaleSettings::translationsChanged, m_page.get(), &SettingsPageViewModel::refresh);
    connect(locale, &LocaleSettings::currentLocaleChanged, m_page.get(), &SettingsPageViewModel::refresh);
    emit pageChanged();
}

// The stored callback is passed on to the dialog's model, which takes ownership of it; it may be
// called after the page has gone.
std::unique_ptr<NetworkSettingsDialogViewModel>
SettingsScreens::networkDialogModel(UiContext& context, std::function<void(int)> stored) {
    if (!context.services()) {
        return nullptr;
    }
    AppServices& services = *context.services();
    return std::make_unique<NetworkSettingsDialogViewModel>(services.container.settings(), textsOf(services),
                                                            portsOf(context), errorToastOf(context),
                                                            std::move(stored));
}

std::unique_ptr<PrimaryColorDialogViewModel> SettingsScreens::colorDialogModel(UiContext& context) {
    if (!context.services()) {
        return nullptr;
    }
    ProviderContainer& container = context.services()->container;
    return std::make_unique<PrimaryColorDialogViewModel>(container.settings(), systemAccentOf(container));
}

void SettingsScreens::openNetworkSettings() {
    if (!m_page || !m_context) {
        return;
    }
    // The restart follows the stores, not the dialog's answer: a dialog closed while OK was
    // storing gives no answer, yet the server must run on the port now stored.
    auto model = networkDialogModel(*m_context, m_page->flows().networkSettingsStoredCallback());
    start(ignoreResult(
        showOwned(m_context->dialogs(), QStringLiteral("NetworkSettingsDialog"), std::move(model))));
}

void SettingsScreens::openColorDialog() {
    if (!m_page || !m_context) {
        return;
    }
    start(ignoreResult(
        showOwned(m_context->dialogs(), QStringLiteral("PrimaryColorDialog"), colorDialogModel(*m_context))));
}

void SettingsScreens::openLanguageDialog() {
    if (m_context) {
        // A null m_page is allowed here: the dialog still opens and only the refresh afterwards is
        // skipped.
        start(showThen(m_context->dialogs(), QStringLiteral("LanguageDialog"), m_page.get()));
    }
}

void SettingsScreens::openNetworkLog() {
    if (m_context) {
        // A reset made there shows here as "restart needed" once it closes.
        start(showThen(m_context->dialogs(), QStringLiteral("NetworkLogPage"), m_page.get()));
    }
}

void SettingsScreens::openWelcomeWizard() {
    if (m_context) {
        start(showThen(m_context->dialogs(), QStringLiteral("WelcomeWizard"), m_page.get()));
    }
}

void SettingsScreens::clearHistory() {
    if (!m_page || !m_context || !m_context->services()) {
        return;
    }
    AppServices& services = *m_context->services();
    QPointer<QuickDialogService> dialogs(m_context->dialogs());
    // If the dialog service has gone, the question ends at once without an answer, which is not
    // the same as a yes.
    ConfirmDialogFn confirm = [dialogs](QString title, QString message) {
        return dialogs ? dialogs->confirmDialog(title, message) : noAnswer();
    };
    QPointer<ToastPresenter> toasts(m_context->toasts());
    ToastFn toast = [toasts](QString text) {
        if (toasts) {
            toasts->showInfoToast(text);
        }
    };
    QPointer<SettingsPageViewModel> page(m_page.get());
    // The last argument lets the flow ask, after its waits, whether the page still exists. It
    // watches the page's model, not this object.
    start(confirmClearHistory(services.container.history(), services.locale.currentTranslations(),
                              ClearHistoryRequest{}, std::move(confirm), std::move(toast),
                              [page] { return !page.isNull(); }));
}

// The address goes to the desktop's own handler, so this works without services or a page model.
void SettingsScreens::openFeedback() {
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kFeedbackUrl)));
}

void SettingsScreens::openHomepage() {
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kHomepageUrl)));
}

} // namespace tavrimex
