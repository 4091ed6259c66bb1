/*
 * Turns the linked list from getifaddrs, which has separate entries per interface and address
 * family, into one flat list of maps for the IPv4 addresses, grouped by interface. The grouping
 * uses two parallel vectors sharing an index: the names in first-seen order and the maps gathered
 * for each. The live variant fetches the system's list, converts it and frees it; a failed fetch
 * or an empty list becomes a null value.
 */
#include "network_addresses.h"

#include <arpa/inet.h>
#include <bit>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <string>
#include <vector>

namespace tavrimex::host {

std::optional<codec::EncodableList> ipv4InterfaceAddressesFrom(const ifaddrs* list) {
    if (!list) {
        return std::nullopt;
    }
    std::vector<std::string> order;
    std::vector<codec::EncodableList> byInterface;
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_name) {
            continue;
        }
        const std::string name = a->ifa_name;
        std::size_t slot = 0;
        while (slot < order.size() && order[slot] != name) {
            ++slot;
        }
        // The slot is made before the address family is checked, so the entries eth0 (link level),
        // wlan0 (IPv4), eth0 (IPv4) still put eth0 first.
        if (slot == order.size()) {
            order.push_back(name);
            byInterface.emplace_back();
        }
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        char text[INET_ADDRSTRLEN] = {};
        if (!inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) {
            continue;
        }
        int prefix = 0;
        if (a->ifa_netmask && a->ifa_netmask->sa_family == AF_INET) {
            const auto* mask = reinterpret_cast<const sockaddr_in*>(a->ifa_netmask);
            prefix = std::popcount(static_cast<std::uint32_t>(mask->sin_addr.s_addr));
        }
        // Operationally up: administratively up and the link running.
        const bool up = (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING);
        byInterface[slot].push_back(codec::EncodableMap{
            {"address", std::string(text)},
            {"interfaceName", name},
            {"interfaceIndex", static_cast<int>(if_nametoindex(a->ifa_name))},
            {"prefixLength", prefix},
            {"isUp", up},
            {"isPreferred", true},
        });
    }
    codec::EncodableList out;
    for (auto& entries : byInterface) {
        for (auto& e : entries) {
            out.push_back(std::move(e));
        }
    }
    return out;
}

codec::EncodableValue collectIpv4InterfaceAddresses() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return {};
    }
    auto result = ipv4InterfaceAddressesFrom(list);
    freeifaddrs(list);
    if (!result) {
        return {};
    }
    return *std::move(result);
}

} // namespace tavrimex::host
