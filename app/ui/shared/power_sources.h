#pragma once

#include "core/async/lifetime_token.h"
#include "core/favorites/favorite_actions.h"
#include "core/records/device.h"
#include "network/power/keep_awake_notifier.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace tavrimex {

class FavoritesNotifier;
class NearbyDevicesNotifier;
class NetworkServices;
class ProviderContainer;
class SettingsNotifier;

// The holder values the power screens read, in one place, each with its own change signal.
// The holders differ in how they notify (Qt signals on the value holders, a listener list
// without removal on the nearby-device registry), so the view models watch this one object
// instead: they connect with Qt's automatic disconnection and may live shorter than the
// holders. One per UI context; setters publish only real changes.
class PowerSources : public QObject {
    Q_OBJECT

public:
    explicit PowerSources(QObject* parent = nullptr);
    ~PowerSources() override;

    const FavoriteList& favorites() const { return m_favorites; }
    // The registry's devices in its order.
    const std::vector<Device>& nearbyDevices() const { return m_nearby; }
    bool scanningNow() const { return m_scanningNow; }
    int hideDeviceTypes() const { return m_hideDeviceTypes; }
    bool hideUnpaired() const { return m_hideUnpaired; }
    bool confirmPowerActions() const { return m_confirmPowerActions; }
    const Device& thisDevice() const { return m_thisDevice; }
    const KeepAwakeState& keepAwake() const { return m_keepAwake; }

    void setFavorites(FavoriteList favorites);
    void setNearby(std::vector<Device> devices, bool scanningNow);
    void setSettings(int hideDeviceTypes, bool hideUnpaired, bool confirmPowerActions);
    void setThisDevice(Device device);
    void setKeepAwake(KeepAwakeState state);

    // Follow a holder from now on (its current value is taken at once). Each holder must
    // outlive this object, except the registry, whose listener checks this object's lifetime.
    void followFavorites(FavoritesNotifier& favorites);
    void followSettings(SettingsNotifier& settings);
    void followNearby(NearbyDevicesNotifier& nearby);
    void followKeepAwake(KeepAwakeNotifier& keepAwake);
    // This computer's Device is derived from several holders (server, network state,
    // identity): `read` is called now and again on every refreshThisDevice().
    void followThisDevice(std::function<Device()> read);
    void refreshThisDevice();
    // A listener for holders that keep theirs for their whole life (addListener without
    // removal): it does nothing once this object is gone.
    std::function<void()> thisDeviceListener();

signals:
    void favoritesChanged();
    void nearbyChanged();
    void settingsChanged();
    void thisDeviceChanged();
    void keepAwakeChanged();

private:
    FavoriteList m_favorites;
    std::vector<Device> m_nearby;
    bool m_scanningNow = false;
    int m_hideDeviceTypes = 0;
    bool m_hideUnpaired = false;
    bool m_confirmPowerActions = true;
    Device m_thisDevice;
    KeepAwakeState m_keepAwake;
    std::function<Device()> m_readThisDevice;
    // The registry keeps its listeners for its own life; this tells them we are gone.
    LifetimeToken m_alive;
};

// Follows every holder the power screens read: the container's favourites, settings and
// identity, the services' registry, keep-awake, server and network state. Both must
// outlive the sources.
void followPowerHolders(PowerSources& sources, ProviderContainer& container, NetworkServices& services);

} // namespace tavrimex
