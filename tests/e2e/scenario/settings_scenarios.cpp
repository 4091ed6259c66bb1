#include "ui_scenario_area.h"

#include "core/async/detach.h"
#include "core/history/power_history_notifier.h"
#include "core/persistence/persistence_service.h"
#include "core/providers/provider_container.h"
#include "core/settings/settings_notifier.h"
#include "i18n/locale_settings.h"
#include "ui/settings/network_settings_dialog_view_model.h"
#include "ui/settings/primary_color_dialog_view_model.h"
#include "ui/settings/settings_screens.h"
#include "ui/shared/app_services.h"
#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/ui_context.h"

#include <QCoroTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace tavrimex {

namespace {

using namespace std::chrono_literals;

// Would turn bold or fetch an image if a row rendered its data as rich text.
const QString kHostileName = QStringLiteral("<b>Desk</b> <img src=\"http://127.0.0.1:9/x.png\">");
// A custom accent, so the page shows "Custom" and a teal theme.
constexpr quint32 kTeal = 0xFF00897B;

QCoro::Task<> storeFixture(ProviderContainer& container) {
    SettingsNotifier& settings = container.settings();
    co_await settings.setPrimaryColor(ArgbColor{kTeal});
    co_await settings.setDeviceName(kHostileName);
    co_await settings.setHistoryDepth(200);
    co_await settings.setHideUnpaired(true);
    PowerHistoryEntry entry;
    entry.action = PowerAction::lock;
    entry.direction = PowerHistoryDirection::local;
    co_await container.history().recordPowerHistory(entry);
}

// The language dialog, as the settings page opens it: without a model of its own.
QCoro::Task<bool> runLanguage(QString name, ProviderContainer& container, UiContext& context,
                              QQuickWindow& window) {
    if (AppServices* services = context.services()) {
        // Every entry under its own name, as once the dialog's own load has ended.
        co_await services->locale.loadAllLocales();
    }
    // German, or the language the run asked for. The argument is a named value: GCC 12
    // destroys a temporary inside a co_await expression twice.
    std::optional<QString> language = container.settings().state().locale;
    if (!language) {
        language = QStringLiteral("de");
    }
    if (name.contains(QStringLiteral("-system"))) {
        language.reset();
    }
    co_await container.settings().setLocale(language);
    detach(context.dialogs()->showView(QStringLiteral("LanguageDialog"), nullptr));
    if (name.contains(QStringLiteral("-export"))) {
        co_await QCoro::sleepFor(400ms);
        QObject* model = nullptr;
        for (QObject* object : window.findChildren<QObject*>()) {
            if (object->inherits("tavrimex::LanguageScreens")) {
                model = object->property("model").value<QObject*>();
                break;
            }
        }
        if (!model || !QMetaObject::invokeMethod(model, "exportTranslation")) {
            qWarning().noquote() << "The language dialog did not open";
            co_return false;
        }
    }
    co_return true;
}

QCoro::Task<bool> run(QString name, ProviderContainer& container, UiContext& context, QQuickWindow& window) {
    if (name.startsWith(QStringLiteral("language-"))) {
        co_return co_await runLanguage(name, container, context, window);
    }
    co_await storeFixture(container);
    if (name == QStringLiteral("settings-reset-light")) {
        // A confirmed reset, as the network log page makes it: the page asks for a restart.
        PersistenceService persistence = container.persistence();
        co_await persistence.reset();
    }
    if (!name.startsWith(QStringLiteral("settings-network")) &&
        !name.startsWith(QStringLiteral("settings-color"))) {
        QQuickItem* page =
            co_await showShellTab(container, window, HomeTab::settings, QStringLiteral("settingsPage"));
        if (!page) {
            co_return false;
        }
        if (name.startsWith(QStringLiteral("settings-end"))) {
            // Scrolled to the end: the colour, language and application rows.
            if (auto* scroll = page->findChild<QQuickItem*>(QStringLiteral("settingsScroll"))) {
                co_await QCoro::sleepFor(100ms);
                const qreal end = scroll->property("contentHeight").toReal() - scroll->height();
                scroll->setProperty("contentY", std::max<qreal>(0, end));
            }
            co_return true;
        }
        // The light one waits for the Wake-on-LAN answer (at least 1.5 s); the dark one
        // shows the check still running.
        if (name == QStringLiteral("settings-light")) {
            co_await QCoro::sleepFor(1700ms);
        }
        co_return true;
    }
    // The dialogs' models live as long as the context, past the grab.
    if (name.startsWith(QStringLiteral("settings-network"))) {
        auto model = SettingsScreens::networkDialogModel(context, {});
        if (!model) {
            co_return false;
        }
        model->setMulticast(QStringLiteral("224.0.0.192:5000"));
        model->setIpRange(QStringLiteral("192.168.0.10-20"));
        model->setFullNetScan(false);
        NetworkSettingsDialogViewModel* shown = model.release();
        shown->setParent(&context);
        context.dialogs()->showView(QStringLiteral("NetworkSettingsDialog"), shown);
        if (name.startsWith(QStringLiteral("settings-network-firewall"))) {
            // The firewall link: this system's answer, as the user reads it.
            shown->updateFirewallRules();
            co_await QCoro::sleepFor(400ms);
        }
        co_return true;
    }
    auto model = SettingsScreens::colorDialogModel(context);
    if (!model) {
        co_return false;
    }
    PrimaryColorDialogViewModel* shown = model.release();
    shown->setParent(&context);
    context.dialogs()->showView(QStringLiteral("PrimaryColorDialog"), shown);
    if (name == QStringLiteral("settings-color-dark")) {
        // The palette page.
        if (QObject* dialog = window.findChild<QObject*>(QStringLiteral("primaryColorDialog"))) {
            dialog->setProperty("pageIndex", 1);
        }
    }
    co_return true;
}

} // namespace

UiScenarioArea settingsScenarios() {
    return {{QStringLiteral("settings-light"), QStringLiteral("settings-dark"),
             QStringLiteral("settings-end-light"), QStringLiteral("settings-end-dark"),
             QStringLiteral("settings-reset-light"), QStringLiteral("settings-network-light"),
             QStringLiteral("settings-network-dark"), QStringLiteral("settings-network-firewall-light"),
             QStringLiteral("settings-color-light"), QStringLiteral("settings-color-dark"),
             QStringLiteral("language-light"), QStringLiteral("language-system-dark"),
             QStringLiteral("language-export-light")},
            run};
}

} // namespace tavrimex
