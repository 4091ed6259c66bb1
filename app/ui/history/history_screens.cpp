/*
 * Connects the history page to the running application. componentComplete finds the window's UI
 * context and services, and build turns them into ports: the repeat commands, dialogs, toasts and
 * details sheet handed to the view model. A repeat then goes from the view model through
 * repeatHistoryEntry to NetworkHistoryRepeatCommandPorts, which translates between the repeat's
 * types and the network side's. Flows may outlast the page, so the callbacks hold guarded pointers
 * and a weak reference to m_alive instead of the page itself. The chosen filter is kept in a child
 * of the context, where clearHistory reads it as well.
 */
#include "ui/history/history_screens.h"

#include "core/favorites/favorites_notifier.h"
#include "core/providers/provider_container.h"
#include "core/settings/settings_notifier.h"
#include "i18n/locale_settings.h"
#include "network/commands/power_command_controller.h"
#include "network/power/keep_awake_notifier.h"
#include "network/power/local_power_executor.h"
#include "network/services/network_services.h"
#include "translations.h"
#include "ui/history/history_repeat_runner.h"
#include "ui/shared/app_services.h"
#include "ui/shared/clear_history.h"
#include "ui/shared/power_sources.h"
#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/toast_presenter.h"
#include "ui/shared/ui_context.h"

#include <QLoggingCategory>
#include <QQmlEngine>

namespace tavrimex {

namespace {
Q_LOGGING_CATEGORY(lcHistoryScreens, "tavrimex.ui.history.page")

// The repeat's calls over the running services, which outlive every page.
class NetworkHistoryRepeatCommandPorts final : public HistoryRepeatCommandPorts {
public:
    explicit NetworkHistoryRepeatCommandPorts(AppServices& services) : m_services(services) {}

    QCoro::Task<bool> sendPowerCommand(PowerAction action, Device device,
                                       std::optional<int> seconds) override {
        // The controller takes a 64-bit length; an absent one stays absent rather than becoming 0.
        std::optional<std::int64_t> length;
        if (seconds) {
            length = *seconds;
        }
        const PowerCommandResult result =
            co_await m_services.network.commands().sendPowerCommand(action, std::move(device), false, length);
        // Any result but notSent counts as sent, so the runner shows its not-paired toast for that
        // one alone.
        co_return result != PowerCommandResult::notSent;
    }
    QCoro::Task<RemoteStop> stopRemoteKeepAwake(Device device) override {
        // Awaited apart from the switch: the GCC 12 coroutine rules in the README.
        const KeepAwakeStopResult stop =
            co_await m_services.network.commands().stopRemoteKeepAwake(std::move(device));
        switch (stop) {
        case KeepAwakeStopResult::stopped:
            co_return RemoteStop::stopped;
        case KeepAwakeStopResult::nothingToStop:
            co_return RemoteStop::nothingToStop;
        case KeepAwakeStopResult::notSent:
            break;
        }
        // Shared by notSent and any value the switch does not list, so an unknown answer is
        // reported as not sent.
        co_return RemoteStop::notSent;
    }
    QCoro::Task<> wakeFavorite(FavoriteDevice favorite) override {
        return m_services.network.commands().wakeFavorite(std::move(favorite));
    }
    QCoro::Task<> prepareGoingAway(PowerAction action) override {
        // The order matters: the keep-awake is stopped while the network side is still fully up,
        // and the exit announcement goes out last. Each is awaited, so a failure in the first
        // keeps the second from starting.
        co_await m_services.network.keepAwake().stopKeepAwakeBeforePowerAction(action);
        co_await m_services.network.announceExitBeforePowerAction(action);
    }
    QCoro::Task<> executeLocalPowerAction(PowerAction action) override {
        // A fresh executor per repeat: it is stateless, and the sheet's own stays untouched.
        LocalPowerExecutor executor(m_services.host);
        // Awaited here rather than returned, so that the local executor stays alive in the
        // coroutine frame until the action has finished.
        co_await executor.executeLocalPowerAction(action);
    }
    QCoro::Task<> startKeepAwake(int seconds) override {
        return m_services.network.keepAwake().startKeepAwake(seconds);
    }
    QCoro::Task<bool> stopKeepAwake() override { return m_services.network.keepAwake().stopKeepAwake(); }
    Device thisDevice() const override { return m_services.network.thisDevice(); }

private:
    AppServices& m_services;
};

// Gives a copy of the first device with this fingerprint, so the result stays valid when the
// nearby list changes. No sources is treated like no match.
std::optional<Device> onlineDevice(const PowerSources* sources, const QString& fingerprint) {
    if (!sources) {
        return std::nullopt;
    }
    for (const Device& d : sources->nearbyDevices()) {
        if (d.fingerprint == fingerprint) {
            return d;
        }
    }
    return std::nullopt;
}

// The guarded pointer turns null when the dialog service is destroyed. The call then gives a
// finished task with nullopt, which runRepeat treats like a question closed without a yes.
ConfirmDialogFn confirmThrough(QPointer<QuickDialogService> dialogs) {
    return [dialogs](QString title, QString message) -> QCoro::Task<std::optional<bool>> {
        if (!dialogs) {
            return []() -> QCoro::Task<std::optional<bool>> { co_return std::nullopt; }();
        }
        return dialogs->confirmDialog(std::move(title), std::move(message));
    };
}

// The text is dropped once the presenter is gone, so a flow that ends late can still call this.
std::function<void(QString)> toastThrough(QPointer<ToastPresenter> toasts, ToastKind kind) {
    return [toasts, kind](QString text) {
        if (toasts) {
            toasts->showToast(kind, text);
        }
    };
}

} // namespace

// The context is the parent and deletes the memory, so the reference is valid as long as the
// context lives. Only direct children are searched, which matches where a new one is placed.
HistoryFilterMemory& HistoryFilterMemory::of(UiContext& context) {
    auto* memory = context.findChild<HistoryFilterMemory*>(QString(), Qt::FindDirectChildrenOnly);
    if (!memory) {
        memory = new HistoryFilterMemory(&context);
    }
    return *memory;
}

HistoryDetailsModel::HistoryDetailsModel(QVariantMap details, QObject* parent)
    : QObject(parent), m_details(std::move(details)) {}

// The map carries the result as a number, so it is compared with the enum's integer value.
bool HistoryDetailsModel::performed() const {
    return m_details.value(QStringLiteral("result")).toInt() == int(PowerHistoryResult::performed);
}

HistoryScreens::HistoryScreens(QObject* parent) : QObject(parent) {}

// The alive flag goes first, so that callbacks run during the teardown already see the page as
// gone. The view model is then destroyed while this object can still relay its signal; reset
// clears the pointer before deleting, so selectionMode() already reads false at that moment.
HistoryScreens::~HistoryScreens() {
    m_alive.reset();
    // The view model tells the shell that selection mode is off as it goes.
    m_viewModel.reset();
}

void HistoryScreens::componentComplete() {
    UiContext* context = UiContext::attachedTo(qmlEngine(this));
    // Leaving here keeps viewModel null and m_services unset, which makes clearHistory do nothing.
    if (!context || !context->services()) {
        return;
    }
    build(*context, *context->services());
}

void HistoryScreens::build(UiContext& context, AppServices& services) {
    m_context = &context;
    m_services = &services;
    m_commands = std::make_shared<NetworkHistoryRepeatCommandPorts>(services);
    const QPointer<QuickDialogService> dialogs = context.dialogs();
    const QPointer<ToastPresenter> toasts = context.toasts();
    const QPointer<PowerSources> sources = context.powerSources();
    // A weak reference, because a strong copy inside a callback would keep the flag alive after
    // the page has gone and its toasts would still show.
    const std::weak_ptr<bool> alive = m_alive;

    HistoryRepeatPorts repeatPorts;
    repeatPorts.commands = m_commands;
    repeatPorts.history = &services.container.history();
    repeatPorts.confirm = confirmThrough(dialogs);
    repeatPorts.infoToast = toastThrough(toasts, ToastKind::info);
    repeatPorts.errorToast = toastThrough(toasts, ToastKind::error);
    repeatPorts.stillShown = [alive] { return !alive.expired(); };

    LocaleSettings& locales = services.locale;
    SettingsNotifier& settings = services.container.settings();
    // The ports are copied into the closure and again into each repeat, which keeps the commands
    // alive while one is running. Locale and settings are captured by reference, as the services
    // outlive every page.
    auto repeat = [repeatPorts, &locales, &settings](HistoryRepeatInputs inputs) -> QCoro::Task<> {
        // Read now: the question follows the setting as it is at the tap.
        const bool confirm = settings.state().confirmPowerActions;
        // Drops the bool, as the view model expects a task without a result. The lambda captures
        // nothing: its closure is a temporary that is gone while the coroutine may still be
        // suspended, whereas a parameter lives in the frame.
        return [](QCoro::Task<bool> run) -> QCoro::Task<> {
            co_await std::move(run);
        }(repeatHistoryEntry(locales.currentTranslations(), std::move(inputs), confirm, repeatPorts));
    };
    auto showDetails = [dialogs](QVariantMap details) -> QCoro::Task<QVariant> {
        // The same pattern as in repeat: dialogs and details are passed as parameters so that they
        // survive the suspension, even if the outer closure is destroyed.
        return [](QPointer<QuickDialogService> dialogs, QVariantMap details) -> QCoro::Task<QVariant> {
            if (!dialogs) {
                co_return QVariant();
            }
            // Lives until the sheet has closed.
            HistoryDetailsModel model(std::move(details));
            co_return co_await dialogs->showView(QStringLiteral("HistoryDetailsSheet"), &model);
        }(dialogs, std::move(details));
    };

    // The ports are given by position, so their order must follow the declaration of
    // HistoryViewModelPorts. The online lookup may receive a null pointer once the sources are
    // gone, which onlineDevice accepts.
    m_viewModel = std::make_unique<HistoryViewModel>(HistoryViewModelPorts{
        services.container.history(),
        services.container.favorites(),
        services.container.homeTab(),
        services.locale,
        HistoryFilterMemory::of(context).filter,
        [sources](const QString& fingerprint) { return onlineDevice(sources.data(), fingerprint); },
        confirmThrough(dialogs),
        toastThrough(toasts, ToastKind::info),
        std::move(showDetails),
        std::move(repeat),
    });
    // The unique_ptr owns the view model; without this the QML engine could claim it for garbage
    // collection and it would be deleted twice.
    QQmlEngine::setObjectOwnership(m_viewModel.get(), QQmlEngine::CppOwnership);
    connect(m_viewModel.get(), &HistoryViewModel::selectionModeChanged, this,
            &HistoryScreens::selectionModeChanged);
    // Bindings evaluated before completion saw a null view model and selection mode off, so both
    // properties are announced now that they have real values.
    emit viewModelChanged();
    emit selectionModeChanged();
}

// What to clear is taken from the remembered chip when the button is pressed. The context is a
// guarded pointer, so a press after the window's context has gone does nothing.
void HistoryScreens::clearHistory() {
    if (!m_context || !m_services) {
        return;
    }
    const QPointer<QuickDialogService> dialogs = m_context->dialogs();
    const std::weak_ptr<bool> alive = m_alive;
    // The resulting task is dropped and no caller could receive an exception, so the wrapper
    // catches it and logs it. The clear task is a parameter to keep it in the frame until it ends.
    [](QCoro::Task<> clear) -> QCoro::Task<> {
        try {
            co_await std::move(clear);
        } catch (const std::exception& e) {
            qCWarning(lcHistoryScreens) << "clearing the history failed:" << e.what();
        }
    }(confirmClearHistory(m_services->container.history(), m_services->locale.currentTranslations(),
                            clearHistoryRequestFor(HistoryFilterMemory::of(*m_context).filter),
                            confirmThrough(dialogs), toastThrough(m_context->toasts(), ToastKind::info),
                            [alive] { return !alive.expired(); }));
}

} // namespace tavrimex
