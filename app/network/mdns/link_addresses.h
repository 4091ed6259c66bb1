#pragma once

#include <QList>
#include <QString>

namespace tavrimex {

// An IPv4 address of a multicast-capable interface that is up.
struct LinkAddress {
    int interfaceIndex = 0;
    QString interfaceName;
    quint32 address = 0; // host byte order

    bool operator==(const LinkAddress&) const = default;
};

// Lists the IPv4 addresses of the up, multicast-capable, non-loopback interfaces of the
// network namespace that the given socket belongs to. An ioctl on an existing socket is
// answered by the kernel at once and always for the socket's own namespace.
QList<LinkAddress> listLinkAddresses(int socketFd);

} // namespace tavrimex
