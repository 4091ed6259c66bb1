#pragma once

#include "encodable_value.h"

#include <optional>

struct ifaddrs;

namespace tavrimex::host {

// The answer of getNetworkInterfaceAddresses from an interface list as getifaddrs gives it: one
// map per IPv4 address ("address", "interfaceName", "interfaceIndex", "prefixLength", "isUp",
// "isPreferred"), grouped by interface in the order the interfaces first appear, addresses in list
// order. Null when the list is empty (the system reports no interface at all).
// Linux has no friendly names: the interface name is the kernel's ("eth0"). IPv4 addresses have no
// duplicate-address-detection state on Linux, so every listed address counts as preferred.
std::optional<codec::EncodableList> ipv4InterfaceAddressesFrom(const ifaddrs* list);

// The same for this machine; null when getifaddrs fails.
codec::EncodableValue collectIpv4InterfaceAddresses();

} // namespace tavrimex::host
