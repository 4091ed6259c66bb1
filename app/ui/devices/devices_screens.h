#pragma once

// moc cannot parse the JSON library that the record headers pull in; it needs only the
// declarations below, so it skips the view models' headers.
#ifndef Q_MOC_RUN
#include "ui/devices/allowed_actions_view_model.h"
#include "ui/devices/devices_view_model.h"
#include "ui/devices/favorite_rows_model.h"
#include "ui/devices/nearby_devices_view_model.h"
#endif

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <memory>

namespace tavrimex {

class DevicesViewModel;
class FavoriteRowsModel;
class UiContext;

// The tab's and the dialogs' models under their own names, for the views' typed properties.
struct DevicesViewModelForeign {
    Q_GADGET
    QML_FOREIGN(tavrimex::DevicesViewModel)
    QML_NAMED_ELEMENT(DevicesViewModel)
    QML_UNCREATABLE("Made by DevicesScreens")
};
struct AllowedActionsViewModelForeign {
    Q_GADGET
    QML_FOREIGN(tavrimex::AllowedActionsViewModel)
    QML_NAMED_ELEMENT(AllowedActionsViewModel)
    QML_UNCREATABLE("Made by DevicesScreens")
};
struct NearbyDevicesViewModelForeign {
    Q_GADGET
    QML_FOREIGN(tavrimex::NearbyDevicesViewModel)
    QML_NAMED_ELEMENT(NearbyDevicesViewModel)
    QML_UNCREATABLE("Made by DevicesScreens")
};
struct AddDeviceByAddressViewModelForeign {
    Q_GADGET
    QML_FOREIGN(tavrimex::AddDeviceByAddressViewModel)
    QML_NAMED_ELEMENT(AddDeviceByAddressViewModel)
    QML_UNCREATABLE("Made by DevicesScreens")
};
// The allowed-actions dialog's rows, known to QML tooling only as a property's type.
struct PermissionRowsForeign {
    Q_GADGET
    QML_FOREIGN(tavrimex::PermissionRows)
    QML_ANONYMOUS
};

// The devices tab's adapter, made by DevicesPage.qml: the tab's model and its reorderable copy
// of the favourites, and the nearby and add-by-address dialogs (the pairing request page is
// PairingRequestScreens', which does not wait for this tab to be opened). It builds over the
// window's UI context as soon as it is made (classBegin), so the page's bindings never see it
// empty; without the app's services (component tests) it has no tab model and opens nothing.
class DevicesScreens : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(tavrimex::DevicesViewModel* devices READ devices CONSTANT)
    // The favourites in the order shown, with their names and types; a drop repaints it
    // before the store confirms.
    Q_PROPERTY(QAbstractListModel* order READ order CONSTANT)

public:
    explicit DevicesScreens(QObject* parent = nullptr);
    ~DevicesScreens() override;

    void classBegin() override;
    void componentComplete() override {}

    DevicesViewModel* devices() const;
    QAbstractListModel* order() const;
    // The list's drop, as the view reports it (see finalReorderIndex).
    Q_INVOKABLE void drop(int oldIndex, int dropIndex);
    Q_INVOKABLE void editFavorite(const QString& id);
    Q_INVOKABLE void removeFavorite(const QString& id);
    Q_INVOKABLE void renameThisDevice();
    // The tab's action button.
    Q_INVOKABLE void openNearbyDevices();

    // The nearby dialog (and the add-by-address dialog it may lead to), for callers that wait.
    QCoro::Task<> nearbyDevicesFlow();
    QCoro::Task<> addByAddressFlow();

private:
    // Over the window's context; null builds nothing.
    void build(UiContext* context);
    void followFavorites();

    QPointer<UiContext> m_context;
    std::unique_ptr<DevicesViewModel> m_devices;
    std::unique_ptr<FavoriteRowsModel> m_order;
    bool m_nearbyOpen = false;
};

} // namespace tavrimex
