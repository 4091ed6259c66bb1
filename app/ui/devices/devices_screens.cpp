#include "ui/devices/devices_screens.h"

#include "network/server/server_state.h"
#include "network/services/network_services.h"
#include "ui/devices/devices_dialogs.h"
#include "ui/devices/devices_view_model.h"
#include "ui/devices/devices_view_models.h"
#include "ui/devices/favorite_rows_model.h"
#include "ui/devices/nearby_devices_view_model.h"
#include "ui/shared/app_services.h"
#include "ui/shared/power_sources.h"
#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/ui_context.h"

#include <QQmlEngine>

namespace tavrimex {

DevicesScreens::DevicesScreens(QObject* parent)
    : QObject(parent), m_order(std::make_unique<FavoriteRowsModel>()) {}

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
    m_devices = makeDevicesViewModel(*services, *sources, devicesDialogPortsFor(context));
    followFavorites();
    connect(sources, &PowerSources::favoritesChanged, this, &DevicesScreens::followFavorites);
    connect(m_order.get(), &ReorderListModel::reordered, this,
            [this](int from, int to) { m_devices->moveFavorite(from, to); });
}

DevicesViewModel* DevicesScreens::devices() const {
    return m_devices.get();
}

QAbstractListModel* DevicesScreens::order() const {
    return m_order.get();
}

void DevicesScreens::followFavorites() {
    m_order->setFavorites(m_devices->model().favorites());
}

void DevicesScreens::drop(int oldIndex, int dropIndex) {
    m_order->drop(oldIndex, dropIndex);
}

void DevicesScreens::editFavorite(const QString& id) {
    const int row = m_order->storedRow(id);
    if (row >= 0) {
        m_devices->editFavorite(row);
    }
}

void DevicesScreens::removeFavorite(const QString& id) {
    const int row = m_order->storedRow(id);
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

} // namespace tavrimex
