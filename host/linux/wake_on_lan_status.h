#pragma once

#include "encodable_value.h"
#include "ethtool_netlink.h"

#include <filesystem>
#include <optional>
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

// One adapter's answer through ethtool netlink; through the SIOCETHTOOL ioctl (ETHTOOL_GWOL) only
// when `link` is null: the kernel has no ethtool family.
WolAnswer queryAdapterWol(EthtoolNetlink* link, const std::string& name);
// The ioctl alone.
WolAnswer queryWolByIoctl(const std::string& name);
AdapterWakeInfo adapterWakeInfoFrom(const std::string& name, const WolAnswer& answer);

// The device's own wake setting, /sys/class/net/<name>/device/power/wakeup ("enabled" or
// "disabled"), which any user may read; network drivers switch it together with their Wake-on-LAN
// modes. None when the device has no such setting.
std::optional<bool> deviceWakeupSetting(const std::filesystem::path& interfaceDir);
// Both queries ask for CAP_NET_ADMIN (the netlink request is an admin-only one as well), so a
// desktop user is refused; the device's wake setting then stands in as the adapter's one property.
AdapterWakeInfo adapterWakeInfoFrom(const std::string& name, const WolAnswer& answer,
                                    std::optional<bool> deviceWakeup);

// This machine: the wake-capable adapters under /sys/class/net, each asked as above.
codec::EncodableValue readWakeOnLanStatus();

} // namespace tavrimex::host
