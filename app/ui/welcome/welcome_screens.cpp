/*
 * Connects the wizard to the running app. QML makes a WelcomeScreens, whose componentComplete
 * collects the app's services into ports, builds the view model from them and announces it. The
 * function at the end decides at startup whether the wizard is opened at all.
 */
#include "ui/welcome/welcome_screens.h"
#include "ui/welcome/welcome_gate.h"

#include "core/async/detach.h"
#include "core/persistence/persistence_service.h"
#include "core/providers/provider_container.h"
#include "i18n/locale_settings.h"
#include "ui/shared/app_services.h"
#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/quick_language_list.h"
#include "ui/shared/ui_context.h"

#include <QQmlEngine>

namespace tavrimex {

WelcomeScreens::WelcomeScreens(QObject* parent) : QObject(parent) {}

WelcomeScreens::~WelcomeScreens() = default;

void WelcomeScreens::componentComplete() {
    // The engine is looked up here and not in the constructor, because an object has no QML engine
    // until the engine has set it up.
    UiContext* context = UiContext::attachedTo(qmlEngine(this));
    AppServices* services = context ? context->services() : nullptr;
    if (!services) {
        return;
    }
    LocaleSettings* locales = &services->locale;
    WelcomePorts ports;
    ports.persistence = std::make_shared<PersistenceService>(services->container.persistence());
    ports.settings = &services->container.settings();
    ports.locales = locales;
    ports.fontFamily = themeFontFamilies();
    // Captures the bare pointer, so the services have to outlive the model.
    ports.loadAllLocales = [locales] { return locales->loadAllLocales(); };
    ports.initTray = services->initTray;
    m_model = std::make_unique<WelcomeViewModel>(std::move(ports));
    emit modelChanged();
}

void showWelcomeWizardOnFirstStart(UiContext& context) {
    AppServices* services = context.services();
    if (!services || services->container.persistence().welcomeCompleted()) {
        return;
    }
    // The wizard builds its own model; it closes itself once finished.
    detach(context.dialogs()->showView(QStringLiteral("WelcomeWizard"), nullptr));
}

} // namespace tavrimex
