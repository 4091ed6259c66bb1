/*
 * Gives the Linux answers to the questions that differ by system: fixed values for the icon,
 * device, quit key and fonts, and direct system calls for UDP broadcast and keyboard focus.
 */
#include "platform/this_platform.h"

#include <QGuiApplication>
#include <QWindow>

#include <sys/socket.h>
#include <xcb/xcb.h>

namespace tavrimex {

QString trayIconAsset() {
    return QStringLiteral("assets/img/menubar-36.png");
}

bool enableUdpBroadcast(qintptr socketDescriptor) {
    int on = 1;
    // Without this option Linux refuses a send to a broadcast address such as 255.255.255.255.
    return ::setsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) == 0;
}

DeviceInfo readPlatformDeviceInfo() {
    return {DeviceType::linux, QStringLiteral("Linux")};
}

bool quitsWithControlQ() {
    return true;
}

bool usesWindowsUiFonts() {
    return false;
}

bool giveInputFocus(QWindow& window) {
    // Only on xcb itself: the offscreen platform offers the same interface without a
    // connection of its own.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return false;
    }
    // If the window later becomes unviewable, the focus falls back to its parent. The request is
    // only queued until the flush, so true means it was sent, not that the focus has moved.
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window.winId()), XCB_CURRENT_TIME);
    xcb_flush(connection);
    return true;
}

} // namespace tavrimex
