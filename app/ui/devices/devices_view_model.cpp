/*
 * Shows the paired devices as a list model and turns the tab's actions into coroutines that ask
 * through the dialog ports where needed, then write through the favourites or settings notifier.
 * The flows never edit the list themselves: it changes when PowerSources reports new favourites,
 * FavoriteListModel reloads in one reset, and that reset is passed on as favoritesChanged. What a
 * flow needs after a dialog is copied or bound to locals first, because rows may move and the view
 * model may be destroyed during the wait. A changed name also restarts the server, and a changed
 * permission mask goes to the peer in a new hello.
 */
#include "ui/devices/devices_view_model.h"

#include "core/async/exception_text.h"
#include "core/async/settle.h"
#include "core/favorites/favorites_notifier.h"
#include "core/settings/settings_notifier.h"
#include "translations.h"
#include "ui/devices/pairing_request_view_model.h"
#include "ui/shared/power_sources.h"

#include <exception>

namespace tavrimex {

namespace {

// Returns a copy, so the result stays valid when the list changes during a later wait; nullopt
// when no favourite has the fingerprint.
std::optional<FavoriteDevice> favoriteWith(const FavoriteList& list, const QString& fingerprint) {
    for (const FavoriteDevice& f : list) {
        if (f.fingerprint == fingerprint) {
            return f;
        }
    }
    return std::nullopt;
}

// Outside the coroutines, which build no initializer list: the GCC 12 coroutine rules in the README.
QString deleteTitle(const Translations& texts, const QString& name) {
    return texts.text(QStringLiteral("confirm.deleteDevice"), {{QStringLiteral("device"), name}});
}

// The new name stored and the server restarted under it, one step that may fail as a whole.
QCoro::Task<> storeNameAndRestart(SettingsNotifier& settings, DevicesNetworkPorts network, QString name) {
    // Stored before the restart, so the typed name stays in the settings even when no server state
    // comes back.
    co_await settings.setDeviceName(name);
    const std::optional<ServerState> server = co_await network.restartServerWith(name, settings.state().port);
    if (server) {
        // The server may have replaced an empty alias or a port out of range.
        co_await settings.setDeviceName(server->alias);
        co_await settings.setPort(server->port);
    }
    // Runs whether or not the restart gave a state: the nearby list starts over and a scan is
    // started without waiting for it.
    network.resetNearbyDevices();
    (void)network.smartScan(true, false);
}

} // namespace

FavoriteListModel::FavoriteListModel(PowerSources& sources, QObject* parent)
    : QAbstractListModel(parent), m_sources(sources), m_favorites(sources.favorites()) {
    connect(&sources, &PowerSources::favoritesChanged, this, &FavoriteListModel::reload);
}

void FavoriteListModel::reload() {
    // The copy is replaced between the two reset calls, so a view that reads rows on modelReset
    // gets the new ones. rowCount and data use this copy, never the source directly, which keeps
    // them in step with the signals.
    beginResetModel();
    m_favorites = m_sources.favorites();
    endResetModel();
}

int FavoriteListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_favorites.size());
}

QVariant FavoriteListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) {
        return {};
    }
    const FavoriteDevice& f = m_favorites.at(index.row());
    switch (role) {
    case IdRole:
        return f.id;
    case NameRole:
        return f.displayName();
    case DeviceTypeRole:
        return int(f.deviceType);
    case FingerprintRole:
        return f.fingerprint;
    default:
        return {};
    }
}

QHash<int, QByteArray> FavoriteListModel::roleNames() const {
    return {{IdRole, "favoriteId"},
            {NameRole, "name"},
            {DeviceTypeRole, "deviceType"},
            {FingerprintRole, "fingerprint"}};
}

DevicesViewModel::DevicesViewModel(PowerSources& sources, FavoritesNotifier& favorites,
                                   SettingsNotifier& settings, DevicesDialogPorts dialogs,
                                   DevicesNetworkPorts network, TextSource texts, QObject* parent)
    : QObject(parent), m_sources(sources), m_favorites(favorites), m_settings(settings),
      m_dialogs(std::move(dialogs)), m_network(std::move(network)), m_texts(std::move(texts)),
      m_model(sources) {
    connect(&sources, &PowerSources::thisDeviceChanged, this, &DevicesViewModel::thisDeviceChanged);
    // A reload always ends in modelReset, also when the rows are equal, so bindings on empty are
    // read again after the new list is in place.
    connect(&m_model, &QAbstractItemModel::modelReset, this, &DevicesViewModel::favoritesChanged);
}

DevicesViewModel::~DevicesViewModel() = default;

QString DevicesViewModel::thisDeviceName() const {
    return m_sources.thisDevice().alias;
}

QString DevicesViewModel::thisDeviceFingerprint() const {
    return shortFingerprint(m_sources.thisDevice().fingerprint);
}

void DevicesViewModel::showError(const QString& text) {
    if (m_dialogs.errorToast) {
        m_dialogs.errorToast(text);
    }
}

QCoro::Task<> DevicesViewModel::moveFavoriteFlow(int from, int to) {
    const auto alive = m_alive.watch();
    // Named, not a braced temporary: the GCC 12 coroutine rules in the README.
    const MoveFavoriteAction action{from, to};
    // settle turns an exception from the store into a value, which is needed because the invokable
    // drops the task and nobody would receive a throw.
    const Settled<> moved = co_await settle(m_favorites.dispatch(action));
    if (moved.failed() && alive.alive()) {
        // The list shows the stored order again: a failed move changes nothing.
        showError(exceptionText(moved.failure()));
    }
}

QCoro::Task<> DevicesViewModel::editFavoriteFlow(int row) {
    if (row < 0 || row >= m_model.rowCount()) {
        co_return;
    }
    // The row number is good only until the first wait. The copied favourite supplies the
    // fingerprint to find it by afterwards and the old mask to compare with.
    const FavoriteDevice before = m_model.favorites().at(row);
    // Taken out of the object before the dialog opens, since an accepted edit is stored even when
    // the view model has been destroyed by then. Only the error toast needs it alive.
    FavoritesNotifier& favorites = m_favorites;
    const DevicesNetworkPorts network = m_network;
    const auto alive = m_alive.watch();
    const std::optional<FavoriteDevice> edited = co_await m_dialogs.allowedActions(before);
    if (!edited) {
        co_return;
    }
    // Deleted while the dialog was open: storing the edit would bring it back.
    std::optional<FavoriteDevice> current = favoriteWith(favorites.state(), before.fingerprint);
    if (!current) {
        co_return;
    }
    // Only what the dialog edits; the rest may have been refreshed by a hello meanwhile.
    current->editedAlias = edited->editedAlias;
    current->allowedPowerActions = edited->allowedPowerActions;
    current->hideDevice = edited->hideDevice;
    const AddFavoriteAction action{*current};
    const Settled<> stored = co_await settle(favorites.dispatch(action));
    if (stored.failed()) {
        if (alive.alive()) {
            showError(exceptionText(stored.failure()));
        }
        co_return;
    }
    // Compared with the mask from before the dialog: an edit of just the alias or the hide flag is
    // stored and sends nothing to the peer. A failed store has already returned, so a peer is not
    // told of a mask that was not saved.
    if (current->allowedPowerActions != before.allowedPowerActions) {
        co_await resendHelloToFavorite(network, *current);
    }
}

QCoro::Task<> DevicesViewModel::removeFavoriteFlow(int row) {
    if (row < 0 || row >= m_model.rowCount()) {
        co_return;
    }
    const FavoriteDevice favorite = m_model.favorites().at(row);
    const Translations& texts = m_texts();
    const auto alive = m_alive.watch();
    const QString title = deleteTitle(texts, favorite.displayName());
    const QString message = texts.text(QStringLiteral("confirm.cannotBeUndone"));
    const std::optional<bool> confirmed = co_await m_dialogs.confirm(title, message);
    // A dismissed dialog (nullopt) counts as a no. The token is tested before m_favorites is used
    // below, because that member cannot be read once the view model is gone.
    if (!confirmed.value_or(false) || !alive.alive()) {
        co_return;
    }
    // Removal goes by fingerprint, so a reorder while the question was open cannot make it hit
    // another device.
    const RemoveFavoriteAction action{favorite.fingerprint};
    const Settled<> removed = co_await settle(m_favorites.dispatch(action));
    if (removed.failed() && alive.alive()) {
        showError(exceptionText(removed.failure()));
    }
}

QCoro::Task<> DevicesViewModel::renameThisDeviceFlow() {
    // Local references and copies let the rename finish after the tab has gone; the flow touches
    // its own members again only behind the alive check.
    SettingsNotifier& settings = m_settings;
    const DevicesNetworkPorts network = m_network;
    const QString stored = settings.state().deviceName;
    const auto alive = m_alive.watch();
    const QString title = m_texts().text(QStringLiteral("settingsTab.deviceName"));
    const std::optional<QString> typed = co_await m_dialogs.textInput(title, stored, false);
    // No trimming: a name with blanks around it is the name the user typed.
    if (!typed || typed->isEmpty() || *typed == stored) {
        co_return;
    }
    // One settle around the whole step: a throw from storing the name, restarting or storing the
    // server's values ends in the same toast, and steps already done are not undone.
    const Settled<> renamed = co_await settle(storeNameAndRestart(settings, network, *typed));
    if (renamed.failed() && alive.alive()) {
        showError(exceptionText(renamed.failure()));
    }
}

// Both arguments are taken by value, because the coroutine may still be waiting after the caller's
// own objects are gone.
QCoro::Task<> resendHelloToFavorite(DevicesNetworkPorts network, FavoriteDevice favorite) {
    std::optional<Device> device = network.findDeviceByFingerprint(favorite.fingerprint);
    if (!device) {
        const bool answered = co_await network.recheckDevice(deviceFromFavorite(favorite, favorite.ip));
        if (!answered) {
            // Offline: the peer gets the new mask with its next hello.
            co_return;
        }
        // The recheck answers only yes or no, so the address and port have to be looked up again.
        // A peer that answered but is still not listed under this fingerprint gets nothing.
        device = network.findDeviceByFingerprint(favorite.fingerprint);
        if (!device) {
            co_return;
        }
    }
    // Uses the address and port found by the lookup rather than favorite.ip, which may be out of
    // date.
    co_await network.verifyEndpoint(device->ip, device->port, favorite.fingerprint);
}

} // namespace tavrimex
