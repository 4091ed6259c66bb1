/*
 * Windows answers behind the platform functions that shared code calls, such as the device type
 * the runtime reads; nothing here keeps state.
 */
#include "platform/this_platform.h"

#include <winsock2.h>

namespace tavrimex {

QString trayIconAsset() {
    return QStringLiteral("assets/img/app_icon.ico");
}

bool enableUdpBroadcast(qintptr socketDescriptor) {
    int on = 1;
    // Winsock returns 0 on success and takes the option value as a char pointer.
    return ::setsockopt(static_cast<SOCKET>(socketDescriptor), SOL_SOCKET, SO_BROADCAST,
                        reinterpret_cast<const char*>(&on), sizeof(on)) == 0;
}

DeviceInfo readPlatformDeviceInfo() {
    return {DeviceType::windows, QStringLiteral("Windows")};
}

bool quitsWithControlQ() {
    return false;
}

bool usesWindowsUiFonts() {
    return true;
}

bool giveInputFocus(QWindow&) {
    return false;
}

} // namespace tavrimex
