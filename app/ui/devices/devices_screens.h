#pragma once

#include "network/server/pairing_decision.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <memory>
#include <optional>

class QJSEngine;
class QQmlEngine;

namespace tavrimex {

class DevicesViewModel;
class ReorderListModel;
class UiContext;
struct DevicesDialogs;

// The devices road's screens over the running app: the devices tab's model and its
// reorderable copy of the favourites, the nearby and add-by-address dialogs, and the pairing
// request page, which opens by itself over everything as soon as a request starts to wait.
// One per QML engine (the window's); without the app's services (component tests) it has no
// tab model and opens nothing.
class DevicesScreens : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QObject* devices READ devices CONSTANT)
    // The favourites' ids in the order shown; a drop repaints it before the store confirms.
    Q_PROPERTY(QAbstractListModel* order READ order CONSTANT)
    // Bumped whenever a favourite's shown data may have changed (favouriteInfo bindings).
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)

public:
    explicit DevicesScreens(UiContext* context, QObject* parent = nullptr);
    ~DevicesScreens() override;

    static DevicesScreens* create(QQmlEngine* qml, QJSEngine* js);

    QObject* devices() const;
    QAbstractListModel* order() const;
    int revision() const { return m_revision; }

    // Name, device type and stored row of the favourite with that id; empty when none.
    Q_INVOKABLE QVariantMap favoriteInfo(const QString& id, int revision) const;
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

signals:
    void revisionChanged();

private:
    DevicesDialogs dialogs();
    int storedRow(const QString& id) const;
    void followFavorites();
    void followPairingRequest();
    QCoro::Task<> showPairingPage();

    QPointer<UiContext> m_context;
    std::unique_ptr<DevicesViewModel> m_devices;
    std::unique_ptr<ReorderListModel> m_order;
    int m_revision = 0;
    // The request whose page was opened last, so each request opens one page.
    std::optional<PairingDecision> m_shownPairing;
    // The page on screen, closed when a newer request replaces it.
    QPointer<QObject> m_pairingPage;
    bool m_nearbyOpen = false;
};

} // namespace tavrimex
