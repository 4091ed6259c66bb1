/*
 * Connects the page to the running app by packing its services into a NetworkLogPorts and building
 * the view model from it. The window may be set before or after componentComplete(), because the
 * media text reads m_window at each call. Services reached by raw pointer must outlive the model,
 * while dialogs, toasts and this object are held by QPointer and checked before use.
 */
#include "ui/netlog/network_log_screens.h"

#include "core/providers/provider_container.h"
#include "core/settings/settings_notifier.h"
#include "i18n/locale_settings.h"
#include "network/presence/network_state_notifier.h"
#include "network/services/network_services.h"
#include "translations.h"
#include "ui/shared/app_services.h"
#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/toast_presenter.h"
#include "ui/shared/ui_context.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlEngine>
#include <QScreen>
#include <QWindow>

namespace tavrimex {

// No window gives an empty text, and a window without a screen gives the form that ends after the
// ratio: "{size: 800x600, devicePixelRatio: 1.5}".
QString windowMediaText(const QWindow* window) {
    if (!window) {
        return {};
    }
    QString text = QStringLiteral("{size: %1x%2, devicePixelRatio: %3")
                       .arg(window->width())
                       .arg(window->height())
                       .arg(window->devicePixelRatio());
    // Only geometry: a screen's name, model and serial number would identify the machine.
    if (const QScreen* screen = window->screen()) {
        const QRect geometry = screen->geometry();
        text += QStringLiteral(", screen: %1x%2 at %3,%4")
                    .arg(geometry.width())
                    .arg(geometry.height())
                    .arg(geometry.x())
                    .arg(geometry.y());
    }
    return text + QLatin1Char('}');
}

NetworkLogScreens::NetworkLogScreens(QObject* parent) : QObject(parent) {}

NetworkLogScreens::~NetworkLogScreens() = default;

void NetworkLogScreens::setWindow(QWindow* window) {
    if (m_window == window) {
        return;
    }
    m_window = window;
    emit windowChanged();
    // The model does not watch the window, so it is told here that its displays text is out of
    // date; before componentComplete() there is no model to tell.
    if (m_model) {
        emit m_model->diagnosticsChanged();
    }
}

namespace {
// A free coroutine with parameters by value: its frame owns the pointer and both texts while the
// dialog is open, whatever happens to the lambda that called it. With the dialog service gone it
// answers nullopt, which the reset flow takes as not confirmed.
QCoro::Task<std::optional<bool>> confirmWith(QPointer<QuickDialogService> dialogs, QString title,
                                             QString message) {
    if (!dialogs) {
        co_return std::nullopt;
    }
    co_return co_await dialogs->confirmDialog(title, message);
}
} // namespace

void NetworkLogScreens::componentComplete() {
    UiContext* context = UiContext::attachedTo(qmlEngine(this));
    AppServices* services = context ? context->services() : nullptr;
    if (!services) {
        return;
    }
    LocaleSettings* locales = &services->locale;
    NetworkStateNotifier* network = &services->network.networkState();
    QPointer<QuickDialogService> dialogs(context->dialogs());
    QPointer<ToastPresenter> toasts(context->toasts());
    NetworkLogPorts ports;
    ports.log = &services->container.networkLog();
    ports.settings = &services->container.settings();
    ports.networkState = network;
    ports.localIps = [network] { return network->state().localIps; };
    ports.arguments = services->container.arguments();
    ports.persistence = services->container.persistence();
    // The explicit return type keeps this a reference; a deduced one would be a value. Asking the
    // locale settings at each call lets later lookups follow a language change.
    ports.texts = [locales]() -> const Translations& { return locales->currentTranslations(); };
    ports.confirm = [dialogs](QString title, QString message) {
        return confirmWith(dialogs, title, message);
    };
    ports.copyToClipboard = [](QString text) {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) {
            clipboard->setText(text);
        }
    };
    ports.infoToast = [toasts](QString text) {
        if (toasts) {
            toasts->showInfoToast(text);
        }
    };
    ports.executablePath = QCoreApplication::applicationFilePath();
    ports.osVersion = operatingSystemVersion();
    ports.localeName = QLocale::system().name();
    ports.systemInfo = systemInfoText();
    ports.privateNames = currentPrivateNames();
    QPointer<NetworkLogScreens> self(this);
    ports.mediaText = [self] { return self ? windowMediaText(self->m_window) : QString(); };
    m_model = std::make_unique<NetworkLogViewModel>(std::move(ports));
    emit modelChanged();
}

} // namespace tavrimex
