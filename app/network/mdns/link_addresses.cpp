/*
 * Asks the kernel for the interface addresses through one socket, then queries flags and index for
 * each and keeps those that suit multicast. A failed query drops that one entry; a negative
 * descriptor or a failed listing gives an empty list.
 */
#include "network/mdns/link_addresses.h"

#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>

#include <cstring>
#include <vector>

namespace tavrimex {

QList<LinkAddress> listLinkAddresses(int socketFd) {
    QList<LinkAddress> result;
    if (socketFd < 0) {
        return result;
    }
    // Room for 128 addresses; more would be cut off, never overrun.
    std::vector<ifreq> requests(128);
    ifconf conf{};
    conf.ifc_len = static_cast<int>(requests.size() * sizeof(ifreq));
    conf.ifc_req = requests.data();
    if (::ioctl(socketFd, SIOCGIFCONF, &conf) != 0) {
        return result;
    }
    // The kernel has rewritten ifc_len to the bytes it filled in, so this counts the entries
    // returned.
    const int count = conf.ifc_len / static_cast<int>(sizeof(ifreq));
    for (int i = 0; i < count; ++i) {
        ifreq request = requests[static_cast<size_t>(i)];
        if (request.ifr_addr.sa_family != AF_INET) {
            continue;
        }
        sockaddr_in address{};
        std::memcpy(&address, &request.ifr_addr, sizeof(address));
        ifreq query{};
        std::memcpy(query.ifr_name, request.ifr_name, IFNAMSIZ);
        if (::ioctl(socketFd, SIOCGIFFLAGS, &query) != 0) {
            continue;
        }
        // Flags and index share a union in ifreq, so the flags must be read before the next ioctl
        // overwrites them; the name lies outside it and stays valid.
        const auto flags = static_cast<unsigned>(query.ifr_flags);
        if (!(flags & IFF_UP) || (flags & IFF_LOOPBACK) || !(flags & IFF_MULTICAST)) {
            continue;
        }
        if (::ioctl(socketFd, SIOCGIFINDEX, &query) != 0) {
            continue;
        }
        result.append(LinkAddress{
            query.ifr_ifindex, QString::fromLocal8Bit(request.ifr_name, strnlen(request.ifr_name, IFNAMSIZ)),
            ntohl(address.sin_addr.s_addr)});
    }
    return result;
}

} // namespace tavrimex
