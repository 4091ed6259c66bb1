#pragma once

#include "encodable_value.h"
#include "ethtool_netlink.h"

#include <string>
#include <vector>

namespace tavrimex::host {

// What one wake-capable adapter's driver told about Wake-on-LAN.
struct AdapterWakeInfo {
    std::string name;
    bool queried = false;       // the driver answered the query
    bool supportsMagic = false; // WAKE_MAGIC among the supported modes
    bool magicEnabled = false;  // WAKE_MAGIC among the enabled modes
};

// The answer of getWakeOnLanStatus: {"status", "checkedAdapters", "wakeProperties"}. On Linux a
// checked adapter is a wake-capable one, and a wake property is an adapter whose driver reports
// magic-packet wake support: "enabled" when one has it on, "disabled" when some report it and none
// is on, "unknown" when none does (no adapter, the query refused, or no magic-packet support).
codec::EncodableValue wakeOnLanStatusFrom(const std::vector<AdapterWakeInfo>& adapters);

// Wake-capable adapter: a hardware (not virtual) Ethernet or wireless interface with a non-zero
// hardware address; the arguments are what /sys/class/net/<name> shows.
bool isWakeCapableAdapter(int arpType, bool hasDevice, const std::string& hardwareAddress);

// One adapter's answer through ethtool netlink, which any user may ask; through the SIOCETHTOOL
// ioctl (ETHTOOL_GWOL, which needs CAP_NET_ADMIN) only when `link` is null: the kernel has no
// ethtool family.
WolAnswer queryAdapterWol(EthtoolNetlink* link, const std::string& name);
// The ioctl alone.
WolAnswer queryWolByIoctl(const std::string& name);
AdapterWakeInfo adapterWakeInfoFrom(const std::string& name, const WolAnswer& answer);

// This machine: the wake-capable adapters under /sys/class/net, each asked as above.
codec::EncodableValue readWakeOnLanStatus();

} // namespace tavrimex::host
