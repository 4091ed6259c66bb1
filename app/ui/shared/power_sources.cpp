/*
 * Gathers the values of separate holders into one object and republishes them through its own
 * signals. For most holders a follow method builds a closure that passes the current state to a
 * setter, connects it to the holder's changed signal and runs it once, so the first value does not
 * wait for a change. The setters compare before they store, so a closure may run on any change of
 * its holder. This computer's device is instead read again through a stored function when the
 * server, network or identity holder changes.
 */
#include "ui/shared/power_sources.h"

#include "core/favorites/favorites_notifier.h"
#include "core/identity/security_context_notifier.h"
#include "core/providers/provider_container.h"
#include "core/settings/settings_notifier.h"
#include "network/presence/nearby_devices_notifier.h"
#include "network/presence/network_state_notifier.h"
#include "network/services/network_services.h"

namespace tavrimex {

PowerSources::PowerSources(QObject* parent) : QObject(parent) {}

PowerSources::~PowerSources() = default;

void PowerSources::setFavorites(FavoriteList favorites) {
    if (favorites == m_favorites) {
        return;
    }
    m_favorites = std::move(favorites);
    emit favoritesChanged();
}

void PowerSources::setNearby(std::vector<Device> devices, bool scanningNow) {
    // A scan that starts or ends counts as a change even with the same devices, and so does a new
    // order alone, since vectors compare element by element.
    if (devices == m_nearby && scanningNow == m_scanningNow) {
        return;
    }
    m_nearby = std::move(devices);
    m_scanningNow = scanningNow;
    emit nearbyChanged();
}

void PowerSources::setSettings(int hideDeviceTypes, bool hideUnpaired, bool confirmPowerActions) {
    // The holder's state also carries settings not kept here, such as the locale; a change to one
    // of those ends at this comparison.
    if (hideDeviceTypes == m_hideDeviceTypes && hideUnpaired == m_hideUnpaired &&
        confirmPowerActions == m_confirmPowerActions) {
        return;
    }
    m_hideDeviceTypes = hideDeviceTypes;
    m_hideUnpaired = hideUnpaired;
    m_confirmPowerActions = confirmPowerActions;
    emit settingsChanged();
}

void PowerSources::setThisDevice(Device device) {
    if (device == m_thisDevice) {
        return;
    }
    m_thisDevice = std::move(device);
    emit thisDeviceChanged();
}

void PowerSources::setKeepAwake(KeepAwakeState state) {
    if (state == m_keepAwake) {
        return;
    }
    m_keepAwake = std::move(state);
    emit keepAwakeChanged();
}

void PowerSources::followFavorites(FavoritesNotifier& favorites) {
    auto take = [this, &favorites] { setFavorites(favorites.state()); };
    // With this object as the connection's context, Qt drops the connection when it is destroyed,
    // so the closure does not run on a dead pointer.
    connect(&favorites, &StateHolder::changed, this, take);
    take();
}

void PowerSources::followSettings(SettingsNotifier& settings) {
    auto take = [this, &settings] {
        const SettingsState& s = settings.state();
        setSettings(s.hideDeviceTypes, s.hideUnpaired, s.confirmPowerActions);
    };
    connect(&settings, &StateHolder::changed, this, take);
    take();
}

void PowerSources::followNearby(NearbyDevicesNotifier& nearby) {
    auto take = [this, &nearby] { setNearby(nearby.orderedDevices(), nearby.state().scanningNow); };
    connect(&nearby, &StateHolder::changed, this, take);
    take();
}

void PowerSources::followKeepAwake(KeepAwakeNotifier& keepAwake) {
    auto take = [this, &keepAwake] { setKeepAwake(keepAwake.state()); };
    connect(&keepAwake, &StateHolder::changed, this, take);
    take();
}

void PowerSources::followThisDevice(std::function<Device()> read) {
    m_readThisDevice = std::move(read);
    refreshThisDevice();
}

void PowerSources::refreshThisDevice() {
    // Calling an empty std::function throws, so a refresh before followThisDevice() leaves the
    // device as it is.
    if (m_readThisDevice) {
        setThisDevice(m_readThisDevice());
    }
}

std::function<void()> PowerSources::thisDeviceListener() {
    // The watch is held by the closure itself and asked before anything is reached through the
    // captured pointer, which may dangle by then.
    return [alive = m_alive.watch(), this] {
        if (alive.alive()) {
            refreshThisDevice();
        }
    };
}

void followPowerHolders(PowerSources& sources, ProviderContainer& container, NetworkServices& services) {
    sources.followFavorites(container.favorites());
    sources.followSettings(container.settings());
    sources.followNearby(services.nearby());
    sources.followKeepAwake(services.keepAwake());
    sources.followThisDevice([&services] { return services.thisDevice(); });
    QObject::connect(&services.serverState(), &StateHolder::changed, &sources,
                     &PowerSources::refreshThisDevice);
    QObject::connect(&services.networkState(), &StateHolder::changed, &sources,
                     &PowerSources::refreshThisDevice);
    QObject::connect(&container.securityContext(), &StateHolder::changed, &sources,
                     &PowerSources::refreshThisDevice);
}

} // namespace tavrimex
