#pragma once

#include "core/records/device_info.h"

#include <QString>
#include <QtGlobal>

class QWindow;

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

// How this build describes itself: windows/"Windows" on Windows, linux/"Linux" here.
DeviceInfo readPlatformDeviceInfo();

// Whether Control+Q quits the app, as desktop apps do on Linux (on Windows the window's close
// button and the tray are the ways out).
bool quitsWithControlQ();

// Whether the screens draw with the UI fonts of Windows (Segoe UI and the Windows CJK faces);
// elsewhere they ask for the free families that the Linux build installs.
bool usesWindowsUiFonts();

// Gives the keyboard focus to a window the system did not activate by itself (an embedded
// window under a native parent); false when the system has no such call here, and the caller
// then asks for activation the usual way.
bool giveInputFocus(QWindow& window);

} // namespace tavrimex
