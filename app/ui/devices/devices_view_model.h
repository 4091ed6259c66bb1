#pragma once

#include "core/async/lifetime_token.h"
#include "core/favorites/favorite_actions.h"
#include "ui/devices/devices_ports.h"
#include "ui/shared/text_source.h"

#include <QAbstractListModel>
#include <QObject>

#include <QCoroTask>

#include <memory>

namespace tavrimex {

class FavoritesNotifier;
class PowerSources;
class SettingsNotifier;

// The paired devices in the user's order, one row per favourite, keyed by its id.
class FavoriteListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, DeviceTypeRole, FingerprintRole };
    Q_ENUM(Role)

    explicit FavoriteListModel(PowerSources& sources, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    const FavoriteList& favorites() const { return m_favorites; }

private:
    void reload();

    PowerSources& m_sources;
    FavoriteList m_favorites;
};

// The devices tab: this computer's name with its rename, and the paired devices with
// reorder, edit (allowed actions) and delete. Each flow is a coroutine that checks its
// lifetime token after every wait; what it stores happens even when the tab has gone.
class DevicesViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString thisDeviceName READ thisDeviceName NOTIFY thisDeviceChanged)
    // Its short fingerprint, as the pairing page of a peer shows it; empty while unknown.
    Q_PROPERTY(QString thisDeviceFingerprint READ thisDeviceFingerprint NOTIFY thisDeviceChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY favoritesChanged)
    Q_PROPERTY(QAbstractListModel* favorites READ favoritesModel CONSTANT)

public:
    DevicesViewModel(PowerSources& sources, FavoritesNotifier& favorites, SettingsNotifier& settings,
                     DevicesDialogPorts dialogs, DevicesNetworkPorts network, TextSource texts,
                     QObject* parent = nullptr);
    ~DevicesViewModel() override;

    // "-" while the server is stopped.
    QString thisDeviceName() const;
    QString thisDeviceFingerprint() const;
    bool empty() const { return m_model.rowCount() == 0; }
    QAbstractListModel* favoritesModel() { return &m_model; }
    const FavoriteListModel& model() const { return m_model; }

    // The list's drop: `to` is already the moved row's final index.
    Q_INVOKABLE void moveFavorite(int from, int to) { (void)moveFavoriteFlow(from, to); }
    Q_INVOKABLE void editFavorite(int row) { (void)editFavoriteFlow(row); }
    Q_INVOKABLE void removeFavorite(int row) { (void)removeFavoriteFlow(row); }
    Q_INVOKABLE void renameThisDevice() { (void)renameThisDeviceFlow(); }

    // The flows behind the invokables, for callers that wait. Failures become an error
    // toast (while the tab is up); none is thrown.
    QCoro::Task<> moveFavoriteFlow(int from, int to);
    QCoro::Task<> editFavoriteFlow(int row);
    QCoro::Task<> removeFavoriteFlow(int row);
    QCoro::Task<> renameThisDeviceFlow();

signals:
    void thisDeviceChanged();
    void favoritesChanged();

private:
    void showError(const QString& text);

    PowerSources& m_sources;
    FavoritesNotifier& m_favorites;
    SettingsNotifier& m_settings;
    DevicesDialogPorts m_dialogs;
    DevicesNetworkPorts m_network;
    TextSource m_texts;
    FavoriteListModel m_model;
    LifetimeToken m_alive;
};

// Tells a peer its new permission mask by a fresh hello, looking it up (and, when not
// listed, checking it at its stored address) first; nothing when it does not answer.
QCoro::Task<> resendHelloToFavorite(DevicesNetworkPorts network, FavoriteDevice favorite);

} // namespace tavrimex
