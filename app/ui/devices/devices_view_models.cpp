/*
 * Builds the devices view models from the running app's services, giving each the network ports
 * and, where it shows texts, a source for the current language. The factories keep nothing
 * themselves; the models hold references or pointers into the services, which therefore have to
 * live longer.
 */
#include "ui/devices/devices_view_models.h"

#include "core/providers/provider_container.h"
#include "core/settings/settings_notifier.h"
#include "i18n/locale_settings.h"
#include "network/services/network_services.h"
#include "ui/devices/devices_view_model.h"
#include "ui/devices/nearby_devices_view_model.h"
#include "ui/devices/pairing_request_view_model.h"
#include "ui/shared/app_services.h"

namespace tavrimex {

namespace {

// Captures the locale settings, not the translations, so each call returns the texts of the
// language in use at that moment. The pointer is to a member of services and dangles if services
// goes first.
TextSource currentTexts(AppServices& services) {
    LocaleSettings* locale = &services.locale;
    return [locale]() -> const Translations& { return locale->currentTranslations(); };
}

} // namespace

std::unique_ptr<DevicesViewModel> makeDevicesViewModel(AppServices& services, PowerSources& sources,
                                                       DevicesDialogPorts dialogs, QObject* parent) {
    return std::make_unique<DevicesViewModel>(
        sources, services.container.favorites(), services.container.settings(), std::move(dialogs),
        devicesNetworkPortsFor(services), currentTexts(services), parent);
}

std::unique_ptr<NearbyDevicesViewModel> makeNearbyDevicesViewModel(AppServices& services,
                                                                   PowerSources& sources, QObject* parent) {
    return std::make_unique<NearbyDevicesViewModel>(sources, devicesNetworkPortsFor(services), parent);
}

std::unique_ptr<AddDeviceByAddressViewModel> makeAddDeviceByAddressViewModel(AppServices& services,
                                                                             QObject* parent) {
    // The port is passed as a plain number: a dialog already open keeps it, in its hint too, when
    // the setting changes later.
    return std::make_unique<AddDeviceByAddressViewModel>(services.container.settings().state().port,
                                                         devicesNetworkPortsFor(services),
                                                         currentTexts(services), parent);
}

std::unique_ptr<PairingRequestViewModel>
makePairingRequestViewModel(AppServices& services, DevicesDialogPorts dialogs, QObject* parent) {
    // Gets the server state itself, since the waiting request is found there and not passed in.
    return std::make_unique<PairingRequestViewModel>(services.network.serverState(), std::move(dialogs),
                                                     devicesNetworkPortsFor(services), currentTexts(services),
                                                     parent);
}

} // namespace tavrimex
