#include "ui/devices/devices_screens.h"

#include "network/server/server_state.h"
#include "network/services/network_services.h"
#include "ui/devices/allowed_actions_view_model.h"
#include "ui/devices/devices_view_model.h"
#include "ui/devices/devices_view_models.h"
#include "ui/devices/nearby_devices_view_model.h"
#include "ui/devices/pairing_request_view_model.h"
#include "ui/shared/app_services.h"
#include "ui/shared/power_sources.h"
#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/reorder_list_model.h"
#include "ui/shared/route_stack.h"
#include "ui/shared/toast_presenter.h"
#include "ui/shared/ui_context.h"

#include <QQmlEngine>

namespace tavrimex {

namespace {

// The allowed-actions dialog over a copy of the device; the edited copy on OK. The dialog
// answers true after its model's ok(), whose accepted signal carries the device.
QCoro::Task<std::optional<FavoriteDevice>> showAllowedActions(QPointer<UiContext> context,
                                                              FavoriteDevice device) {
    if (!context) {
        co_return std::nullopt;
    }
    // Deleted later, not here: the dialog answers from inside its own click handler, and this
    // resumes right then.
    auto* model = new AllowedActionsViewModel(std::move(device));
    auto edited = std::make_shared<std::optional<FavoriteDevice>>();
    QObject::connect(model, &AllowedActionsViewModel::accepted,
                     [edited](const FavoriteDevice& result) { *edited = result; });
    const QVariant answer =
        co_await context->dialogs()->showView(QStringLiteral("AllowedActionsDialog"), model);
    model->deleteLater();
    if (answer.isNull()) {
        co_return std::nullopt;
    }
    co_return *edited;
}

} // namespace

DevicesScreens::DevicesScreens(QObject* parent)
    : QObject(parent), m_order(std::make_unique<ReorderListModel>()) {}

DevicesScreens::~DevicesScreens() = default;

void DevicesScreens::classBegin() {
    build(UiContext::attachedTo(qmlEngine(this)));
}

void DevicesScreens::build(UiContext* context) {
    m_context = context;
    AppServices* services = context ? context->services() : nullptr;
    PowerSources* sources = context ? context->powerSources() : nullptr;
    if (!services || !sources) {
        return;
    }
    m_devices = makeDevicesViewModel(*services, *sources, dialogs());
    followFavorites();
    connect(sources, &PowerSources::favoritesChanged, this, &DevicesScreens::followFavorites);
    connect(m_order.get(), &ReorderListModel::reordered, this,
            [this](int from, int to) { m_devices->moveFavorite(from, to); });

    connect(&services->network.serverState(), &StateHolder::changed, this,
            &DevicesScreens::followPairingRequest);
    // A request that arrived before the window was up opens its page once it is.
    connect(context->navigator(), &RouteStack::mountedChanged, this, &DevicesScreens::followPairingRequest);
    followPairingRequest();
}

DevicesViewModel* DevicesScreens::devices() const {
    return m_devices.get();
}

QAbstractListModel* DevicesScreens::order() const {
    return m_order.get();
}

DevicesDialogs DevicesScreens::dialogs() {
    DevicesDialogs out;
    QPointer<UiContext> context = m_context;
    out.confirm = [context](QString title, QString message) -> QCoro::Task<std::optional<bool>> {
        if (!context) {
            return [](std::optional<bool> none) -> QCoro::Task<std::optional<bool>> {
                co_return none;
            }(std::nullopt);
        }
        return context->dialogs()->confirmDialog(std::move(title), std::move(message));
    };
    out.textInput = [context](QString title, QString initial) -> QCoro::Task<std::optional<QString>> {
        if (!context) {
            return [](std::optional<QString> none) -> QCoro::Task<std::optional<QString>> {
                co_return none;
            }(std::nullopt);
        }
        return context->dialogs()->textInput(std::move(title), std::move(initial), false);
    };
    out.allowedActions = [context](FavoriteDevice device) {
        return showAllowedActions(context, std::move(device));
    };
    out.infoToast = [context](QString text) {
        if (context) {
            context->toasts()->showInfoToast(text);
        }
    };
    out.errorToast = [context](QString text) {
        if (context) {
            context->toasts()->showErrorToast(text);
        }
    };
    return out;
}

void DevicesScreens::followFavorites() {
    QStringList ids;
    for (const FavoriteDevice& f : m_devices->model().favorites()) {
        ids.push_back(f.id);
    }
    m_order->setKeys(ids);
    ++m_revision;
    emit revisionChanged();
}

int DevicesScreens::storedRow(const QString& id) const {
    if (!m_devices) {
        return -1;
    }
    const FavoriteList& list = m_devices->model().favorites();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].id == id) {
            return int(i);
        }
    }
    return -1;
}

QVariantMap DevicesScreens::favoriteInfo(const QString& id, int) const {
    const int row = storedRow(id);
    if (row < 0) {
        return {};
    }
    const FavoriteDevice& f = m_devices->model().favorites().at(row);
    return {{QStringLiteral("name"), f.displayName()},
            {QStringLiteral("deviceType"), int(f.deviceType)},
            {QStringLiteral("fingerprint"), f.fingerprint},
            {QStringLiteral("row"), row}};
}

void DevicesScreens::drop(int oldIndex, int dropIndex) {
    m_order->drop(oldIndex, dropIndex);
}

void DevicesScreens::editFavorite(const QString& id) {
    const int row = storedRow(id);
    if (row >= 0) {
        m_devices->editFavorite(row);
    }
}

void DevicesScreens::removeFavorite(const QString& id) {
    const int row = storedRow(id);
    if (row >= 0) {
        m_devices->removeFavorite(row);
    }
}

void DevicesScreens::renameThisDevice() {
    if (m_devices) {
        m_devices->renameThisDevice();
    }
}

void DevicesScreens::openNearbyDevices() {
    (void)nearbyDevicesFlow();
}

QCoro::Task<> DevicesScreens::nearbyDevicesFlow() {
    AppServices* services = m_context ? m_context->services() : nullptr;
    PowerSources* sources = m_context ? m_context->powerSources() : nullptr;
    // A second press while the dialog is up opens no second one.
    if (!services || !sources || m_nearbyOpen) {
        co_return;
    }
    QPointer<DevicesScreens> self(this);
    QPointer<UiContext> context = m_context;
    // Deleted later, not here: a tapped row closes the dialog from inside the model's own
    // call, and this resumes right then.
    auto* model = makeNearbyDevicesViewModel(*services, *sources).release();
    auto lookUp = std::make_shared<bool>(false);
    connect(model, &NearbyDevicesViewModel::addByAddressRequested, model, [lookUp] { *lookUp = true; });
    m_nearbyOpen = true;
    QPointer<QObject> network(&services->network.serverState());
    co_await context->dialogs()->showView(QStringLiteral("NearbyDevicesDialog"), model);
    model->deleteLater();
    if (!self || !network) {
        co_return;
    }
    m_nearbyOpen = false;
    if (*lookUp) {
        co_await addByAddressFlow();
    }
}

QCoro::Task<> DevicesScreens::addByAddressFlow() {
    AppServices* services = m_context ? m_context->services() : nullptr;
    if (!services) {
        co_return;
    }
    QPointer<UiContext> context = m_context;
    // Deleted later, not here: a probe that is still running checks its lifetime after
    // its wait, and the view may still be tearing down.
    auto* model = makeAddDeviceByAddressViewModel(*services).release();
    co_await context->dialogs()->showView(QStringLiteral("AddDeviceByAddressDialog"), model);
    // However the dialog went (Cancel, Escape, a tap outside), a probe still running then
    // starts no pairing.
    model->cancel();
    model->deleteLater();
}

void DevicesScreens::followPairingRequest() {
    AppServices* services = m_context ? m_context->services() : nullptr;
    if (!services || !m_context->navigator()->isMounted()) {
        return;
    }
    const auto& state = services->network.serverState().state();
    if (!state || !state->pairResponseHandler || !state->pairCandidate ||
        state->pairResponseHandler->isClosed() || m_shownPairing == state->pairResponseHandler) {
        return;
    }
    m_shownPairing = state->pairResponseHandler;
    (void)showPairingPage();
}

QCoro::Task<> DevicesScreens::showPairingPage() {
    QPointer<UiContext> context = m_context;
    AppServices* services = context->services();
    // Only one request waits at a time: a page still open for an older one (expired, or
    // answered elsewhere) gives way, and answering it no longer reaches anything.
    if (m_pairingPage) {
        QMetaObject::invokeMethod(m_pairingPage, "dismiss");
    }
    auto* model = makePairingRequestViewModel(*services, dialogs()).release();
    m_pairingPage = model;
    // The network side goes before the screens at exit: a page torn down with the window
    // then has nothing left to answer.
    QPointer<QObject> network(&services->network.serverState());
    // The server's handler brings the window forward itself; the page needs only to be shown.
    co_await context->dialogs()->showView(QStringLiteral("PairingRequestPage"), model);
    // Every way the page closed that did not answer (back, Escape, a newer request) declines.
    if (network) {
        model->dismiss();
    }
    model->deleteLater();
}

} // namespace tavrimex
