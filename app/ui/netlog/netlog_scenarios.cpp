#include "ui/scenario/ui_scenario_area.h"

#include "core/async/detach.h"
#include "core/network_log/network_log_notifier.h"
#include "core/persistence/persistence_service.h"
#include "core/providers/provider_container.h"
#include "core/settings/settings_notifier.h"
#include "i18n/locale_settings.h"
#include "ui/shared/app_services.h"
#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/ui_context.h"

#include <QCoroTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>

namespace tavrimex {

namespace {

// Log lines that would turn bold or fetch an image if the page rendered them as rich text.
const QStringList kLogLines{
    QStringLiteral("[TCP] Server started on port 41285"),
    QStringLiteral("[mDNS] Published <b>Desk</b> on 192.0.2.4"),
    QStringLiteral("[UDP] Announcement from <img src=\"http://127.0.0.1:9/x.png\"> at 192.0.2.9:41285"),
    QStringLiteral("[Scan] Light scan found 2 devices"),
    QStringLiteral("[POWER] Sleep command received from Laptop; this line is long enough to wrap onto a "
                   "second line on a narrow window"),
};

QCoro::Task<> wait(std::chrono::milliseconds duration) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

QCoro::Task<bool> run(QString name, ProviderContainer& container, UiContext& context, QQuickWindow& window) {
    if (name.startsWith(QStringLiteral("netlog-"))) {
        co_await container.settings().setDeviceName(QStringLiteral("<b>Desk</b>"));
        for (const QString& line : kLogLines) {
            container.networkLog().appendNetworkLog(line);
        }
        if (name.contains(QStringLiteral("-end"))) {
            // A reset confirmed earlier in this run: the page says a restart is needed.
            PersistenceService persistence = container.persistence();
            co_await persistence.reset();
        }
        // As the settings page opens it: without a model of its own.
        detach(context.dialogs()->showView(QStringLiteral("NetworkLogPage"), nullptr));
        if (name.contains(QStringLiteral("-info"))) {
            co_await wait(std::chrono::milliseconds(300));
            QObject* swipe = window.findChild<QObject*>(QStringLiteral("networkLogSwipe"));
            if (!swipe) {
                qWarning().noquote() << "The network log page did not open";
                co_return false;
            }
            swipe->setProperty("currentIndex", 1);
            if (name.contains(QStringLiteral("-end"))) {
                // Down to the Copy and Reset buttons, after a confirmed reset.
                if (QObject* info = window.findChild<QObject*>(QStringLiteral("networkLogInfoTab"))) {
                    co_await wait(std::chrono::milliseconds(100));
                    const double end =
                        info->property("contentHeight").toDouble() - info->property("height").toDouble();
                    info->setProperty("contentY", std::max(0.0, end));
                }
            }
        }
        co_return true;
    }
    if (name.startsWith(QStringLiteral("language-"))) {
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
            co_await wait(std::chrono::milliseconds(400));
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
    co_return false;
}

} // namespace

UiScenarioArea netlogScenarios() {
    return {{QStringLiteral("netlog-light"), QStringLiteral("netlog-dark"),
             QStringLiteral("netlog-info-light"), QStringLiteral("netlog-info-dark"),
             QStringLiteral("language-light"), QStringLiteral("language-system-dark"),
             QStringLiteral("language-export-light"), QStringLiteral("netlog-info-end-light")},
            run};
}

} // namespace tavrimex
