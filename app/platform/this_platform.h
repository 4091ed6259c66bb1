#pragma once

#include <QString>
#include <QtGlobal>

// The small facts that differ by operating system and that other folders pick by, so that no
// code outside app/platform asks the compiler which system it is built for. One file per
// system implements them (this_platform_linux.cpp, this_platform_windows.cpp).

namespace tavrimex {

// The tray's icon under the data folder: the Windows icon file with its small sizes there, a
// PNG elsewhere.
QString trayIconAsset();

// Switches on sending to broadcast addresses for a bound UDP socket's descriptor; false
// when the system refuses.
bool enableUdpBroadcast(qintptr socketDescriptor);

} // namespace tavrimex
