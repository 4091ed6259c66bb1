/*
 * Connects the power tab's QML page to the app: it builds the tab's view models when the page
 * completes and turns taps and switches into detached coroutines. componentComplete fills the
 * context, services and sources pointers, and the other methods do their work only after it has
 * succeeded. A tap goes from the tab model's decision to pairing or to a sheet, which gets a model
 * of its own and the callbacks from flowPorts. Code that runs on after a suspension uses copies,
 * QPointers or a lifetime watch, because the page may be gone by then.
 */
#include "ui/power/power_screens.h"

#include "core/async/detach.h"
#include "core/history/power_history_notifier.h"
#include "core/logging.h"
#include "core/providers/provider_container.h"
#include "core/settings/settings_notifier.h"
#include "i18n/locale_settings.h"
#include "network/power/keep_awake_notifier.h"
#include "network/services/network_services.h"
#include "translations.h"
#include "ui/power/keep_awake_dialog_view_model.h"
#include "ui/power/network_power_flow_command_ports.h"
#include "ui/power/power_panel_query_ports.h"
#include "ui/power/power_sheet_model.h"
#include "ui/power/power_tab_rows.h"
#include "ui/shared/app_services.h"
#include "ui/shared/pairing_flow.h"
#include "ui/shared/power_sources.h"
#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/toast_presenter.h"
#include "ui/shared/ui_context.h"

#include <QQmlEngine>

namespace tavrimex {

namespace {

// Finishes at once with no answer. It has the task type of a real question, so the confirm
// callback can return either one from a single conditional expression.
QCoro::Task<std::optional<bool>> noAnswer() {
    co_return std::nullopt;
}

// The keep-awake dialog over the sheet; its view stores the choice and answers with the
// seconds.
QCoro::Task<std::optional<std::int64_t>>
askKeepAwakeSeconds(QPointer<QuickDialogService> dialogs, PersistenceService persistence, TextSource texts) {
    if (!dialogs) {
        co_return std::nullopt;
    }
    // Lives in the coroutine frame, so it stays valid across the co_await while the dialog uses it
    // by pointer.
    KeepAwakeDialogViewModel model(persistence, texts);
    // Named: the GCC 12 coroutine rules in the README.
    const QString view = QStringLiteral("KeepAwakeDialog");
    const QVariant answer = co_await dialogs->showView(view, &model);
    bool ok = false;
    const qint64 seconds = answer.toLongLong(&ok);
    // A null answer, one that is not a number, and zero or less all count as no choice: 3600 comes
    // back as 3600, 0 as nullopt.
    if (answer.isNull() || !ok || seconds <= 0) {
        co_return std::nullopt;
    }
    co_return seconds;
}

} // namespace

PowerScreens::PowerScreens(QObject* parent) : QObject(parent) {}

PowerScreens::~PowerScreens() = default;

// Called by the QML engine once the component is built. On the early return the services and
// sources stay null and no model exists, which is what the guards in the other methods test;
// m_context may be set even then.
void PowerScreens::componentComplete() {
    m_context = UiContext::attachedTo(qmlEngine(this));
    if (!m_context || !m_context->services() || !m_context->powerSources()) {
        return;
    }
    m_services = m_context->services();
    m_sources = m_context->powerSources();
    LocaleSettings* locale = &m_services->locale;
    // Looks the translations up on every call instead of holding on to one language, so a model
    // that is retranslated reads the new texts.
    TextSource texts = [locale]() -> const Translations& { return locale->currentTranslations(); };
    m_tab = std::make_unique<PowerTabModel>(*m_sources, texts);
    SettingsNotifier* settings = &m_services->container.settings();
    m_typeMenu = std::make_unique<DeviceTypeMenuModel>(
        *m_sources, [settings](QList<DeviceType> types) { return settings->setHiddenDeviceTypes(types); });
    m_banner = std::make_unique<KeepAwakeBannerViewModel>(*m_sources, texts);
    // Both port objects are shared with the sheets and their flows, which may still be running
    // when this object is destroyed.
    m_panelQueries = std::make_shared<NetworkPowerPanelQueryPorts>(m_services->network);
    m_flowCommands = std::make_shared<NetworkPowerFlowCommandPorts>(*m_services);
    connect(settings, &StateHolder::changed, this, &PowerScreens::settingsChanged);
    connect(locale, &LocaleSettings::currentLocaleChanged, this, [this] {
        m_tab->retranslate();
        m_banner->retranslate();
    });
    // Comes last because QML has so far read null models and false switches; both groups of
    // properties must be read again now that everything is in place.
    emit availableChanged();
    emit settingsChanged();
}

// Needs m_services, so it may be called only after componentComplete has got past its early
// return.
const Translations& PowerScreens::texts() const {
    return m_services->locale.currentTranslations();
}

// False while there are no services, so QML can read the property before the page is complete.
bool PowerScreens::confirmPowerActions() const {
    return m_services && m_services->container.settings().state().confirmPowerActions;
}

bool PowerScreens::saveHistory() const {
    return m_services && m_services->container.settings().state().saveHistory;
}

// Collects the callbacks through which a power action flow reaches commands, dialogs, toasts and
// texts. Needs the context and the services. No callback captures this object, so a flow that
// outlives the page can still call them.
PowerActionFlowPorts PowerScreens::flowPorts() const {
    PowerActionFlowPorts env;
    env.commands = m_flowCommands;
    QPointer<QuickDialogService> dialogs(m_context->dialogs());
    env.confirm = [dialogs](QString title, QString message) {
        // With the dialog service gone, the question ends unanswered instead of calling through a
        // null pointer.
        return dialogs ? dialogs->confirmDialog(std::move(title), std::move(message)) : noAnswer();
    };
    QPointer<ToastPresenter> toasts(m_context->toasts());
    env.infoToast = [toasts](QString text) {
        if (toasts) {
            toasts->showInfoToast(text);
        }
    };
    env.errorToast = [toasts](QString text) {
        if (toasts) {
            toasts->showErrorToast(text);
        }
    };
    // A plain pointer, unlike the dialogs and toasts: the locale settings have to outlive every
    // flow that may still ask for a text.
    LocaleSettings* locale = &m_services->locale;
    env.texts = [locale]() -> const Translations& { return locale->currentTranslations(); };
    const PersistenceService persistence = m_services->container.persistence();
    env.askKeepAwakeSeconds = [dialogs, persistence, texts = env.texts] {
        return askKeepAwakeSeconds(dialogs, persistence, texts);
    };
    return env;
}

void PowerScreens::tapRow(int row) {
    if (!m_tab) {
        return;
    }
    // Points into the tab's row list, which a rebuild replaces, so the coroutines below receive
    // copies of its favourite and device.
    const PowerTabRow* tapped = m_tab->rowAt(row);
    if (!tapped) {
        return;
    }
    switch (m_tab->tapAction(row)) {
    case PowerTabModel::TapAction::none:
        return;
    // tapAction answers pair only for a row that has a device, so the optional dereferenced below
    // holds a value.
    case PowerTabModel::TapAction::pair: {
        AppServices* services = m_services;
        // The lambda takes parameters and captures nothing: captures would die with this temporary
        // lambda while the coroutine is suspended, whereas parameters are kept in the coroutine
        // frame.
        detach([](AppServices* s, Device device) -> QCoro::Task<> {
            co_await pairAfterConfirmation(s->network.commands(), s->ui, std::move(device));
        }(services, *tapped->device));
        return;
    }
    case PowerTabModel::TapAction::openSheet:
        detach(openSheet(tapped->favorite, tapped->device, false));
        return;
    case PowerTabModel::TapAction::openThisDeviceSheet: {
        // Uses this computer as the sources report it at the moment of the tap, with a favourite
        // made from it, rather than the data in the row.
        const Device self = m_sources->thisDevice();
        detach(openSheet(thisComputerFavorite(self, texts().text(u"deviceTypeLabels.6")), self, true));
        return;
    }
    }
}

// Runs one sheet from opening to clean-up. The parameters are taken by value so that they live in
// the coroutine frame, and after the co_await only locals are used, since the page may have been
// destroyed while the sheet was open.
QCoro::Task<> PowerScreens::openSheet(FavoriteDevice favorite, std::optional<Device> device,
                                      bool isThisDevice) {
    LocaleSettings* locale = &m_services->locale;
    // The queries pointer is left for PowerSheetModel to fill in from the shared ports it
    // receives.
    PowerPanelPorts context;
    context.sources = m_sources;
    context.texts = [locale]() -> const Translations& { return locale->currentTranslations(); };
    // Owned here until the sheet has closed; the flows it started hold what they need.
    auto* model = new PowerSheetModel(m_panelQueries, std::move(context), flowPorts(), std::move(favorite),
                                      std::move(device), isThisDevice);
    QPointer<QuickDialogService> dialogs(m_context->dialogs());
    const QString view = QStringLiteral("PowerActionSheet");
    co_await dialogs->showView(view, model);
    // The panel is disposed of first; deleteLater then leaves the deletion to the event loop, so a
    // call still in progress on the model can return.
    model->closed();
    model->deleteLater();
}

void PowerScreens::refresh() {
    if (m_services) {
        detach(runRefresh());
    }
}

// A gesture during a running scan starts another scan but no second signal. Whichever scan ends
// first clears the flag.
QCoro::Task<> PowerScreens::runRefresh() {
    const auto alive = m_alive.watch();
    if (!m_refreshing) {
        m_refreshing = true;
        emit refreshingChanged();
    }
    // Without the catch, a failed scan would skip the reset below and leave the pull indicator
    // showing.
    try {
        co_await m_services->network.discovery().smartScanWithForce();
    } catch (const std::exception& e) {
        // The scan reports its own failures.
        qCWarning(lcRoot) << "The power tab's scan failed:" << e.what();
    }
    // The watch is tested before any member is read, because the object may have been destroyed
    // during the scan.
    if (alive.alive() && m_refreshing) {
        m_refreshing = false;
        emit refreshingChanged();
    }
}

void PowerScreens::stopLocalKeepAwake() {
    if (m_services) {
        detach(runStopLocalKeepAwake());
    }
}

// Stops this computer's keep-awake, records the outcome in the history, then shows a toast. The
// pointers and the favourite are copied into locals first, so the history is written even if the
// page goes away during the stop.
QCoro::Task<> PowerScreens::runStopLocalKeepAwake() {
    const auto alive = m_alive.watch();
    AppServices* services = m_services;
    ToastService* toasts = m_context->toasts();
    LocaleSettings* locale = &services->locale;
    const FavoriteDevice self =
        thisComputerFavorite(m_sources->thisDevice(), texts().text(u"deviceTypeLabels.6"));
    std::optional<bool> stopped;
    QString failure;
    try {
        stopped = co_await services->network.keepAwake().stopKeepAwake();
        // A stop that returns false is recorded as ignored with the reason invalid-state; one that
        // returns true is recorded as performed without a reason.
        const PowerHistoryResult result =
            *stopped ? PowerHistoryResult::performed : PowerHistoryResult::ignored;
        const std::optional<int> seconds;
        const std::optional<QString> reason =
            *stopped ? std::nullopt : std::optional<QString>(QStringLiteral("invalid-state"));
        co_await services->container.history().recordLocalCommand(self, PowerAction::keepAwakeStop, result,
                                                                  seconds, reason);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
        // An empty failure text means success further down, where stopped is dereferenced, so an
        // exception without a message gets a general text.
        if (failure.isEmpty()) {
            failure = locale->currentTranslations().text(u"historyTab.reasons.requestFailed");
        }
    }
    // The history entry is made by now; only the toast is dropped when the page has gone.
    if (!alive.alive()) {
        co_return;
    }
    const Translations& t = locale->currentTranslations();
    if (!failure.isEmpty()) {
        toasts->showErrorToast(failure);
    } else if (*stopped) {
        toasts->showInfoToast(t.text(u"powerActions.keepAwakeStopLocal"));
    } else {
        toasts->showErrorToast(t.text(u"historyTab.reasons.invalidState"));
    }
}

// The type arrives from QML as a plain integer, so it is checked against the enum's range before
// the cast: -1 and anything above thisDevice are ignored.
void PowerScreens::toggleType(int type) {
    if (!m_typeMenu || type < 0 || type > int(DeviceType::thisDevice)) {
        return;
    }
    detach(m_typeMenu->toggle(static_cast<DeviceType>(type)));
}

// The sheet's model is this object itself, so its switches work on the properties and setters of
// this class.
void PowerScreens::openOptions() {
    if (!m_context) {
        return;
    }
    detach([](QPointer<QuickDialogService> dialogs, QPointer<PowerScreens> self) -> QCoro::Task<> {
        if (dialogs && self) {
            const QString view = QStringLiteral("PowerOptionsSheet");
            co_await dialogs->showView(view, self.data());
        }
    }(m_context->dialogs(), this));
}

// An unchanged value is dropped, so nothing is written for it. QML learns of a real change through
// the settings notifier's signal connected in componentComplete.
void PowerScreens::setConfirmPowerActions(bool on) {
    if (!m_services || on == confirmPowerActions()) {
        return;
    }
    detach(m_services->container.settings().setConfirmPowerActions(on));
}

void PowerScreens::setSaveHistory(bool on) {
    if (!m_services || on == saveHistory()) {
        return;
    }
    detach(m_services->container.settings().setSaveHistory(on));
}

} // namespace tavrimex
