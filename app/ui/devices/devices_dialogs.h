#pragma once

#include "ui/devices/devices_ports.h"

#include <QPointer>

namespace tavrimex {

class UiContext;

// The device flows' dialogs and toasts over the window's dialog and toast services. A
// context that has gone answers every question with nothing and shows no toast.
DevicesDialogPorts devicesDialogPortsFor(QPointer<UiContext> context);

} // namespace tavrimex
