#include "platform/this_platform.h"

#include <sys/socket.h>

namespace tavrimex {

QString trayIconAsset() {
    return QStringLiteral("assets/img/menubar-36.png");
}

bool enableUdpBroadcast(qintptr socketDescriptor) {
    int on = 1;
    return ::setsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) == 0;
}

} // namespace tavrimex
