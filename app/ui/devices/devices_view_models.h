#pragma once

#include "ui/devices/devices_ports.h"

#include <QObject>

#include <memory>

namespace tavrimex {

class AddDeviceByAddressViewModel;
class DevicesViewModel;
class NearbyDevicesViewModel;
class PairingRequestViewModel;
class PowerSources;

// The devices road's view models over the running app's services, for the UI context:
// `sources` is the context's PowerSources (followPowerHolders), `dialogs` its dialog and
// toast services. Everything passed in must outlive the view models.
std::unique_ptr<DevicesViewModel> makeDevicesViewModel(AppServices& services, PowerSources& sources,
                                                       DevicesDialogPorts dialogs, QObject* parent = nullptr);
std::unique_ptr<NearbyDevicesViewModel>
makeNearbyDevicesViewModel(AppServices& services, PowerSources& sources, QObject* parent = nullptr);
// Opens on the configured server port read now.
std::unique_ptr<AddDeviceByAddressViewModel> makeAddDeviceByAddressViewModel(AppServices& services,
                                                                             QObject* parent = nullptr);
// Binds to the pairing request waiting now.
std::unique_ptr<PairingRequestViewModel>
makePairingRequestViewModel(AppServices& services, DevicesDialogPorts dialogs, QObject* parent = nullptr);

} // namespace tavrimex
