/*
 * Reports whether a magic packet can wake the machine, as a status and two counts.
 * readWakeOnLanStatus() walks /sys/class/net, keeps the entries isWakeCapableAdapter() accepts and
 * queries each over ethtool netlink, or by ioctl when no netlink link could be opened. Each answer
 * becomes an AdapterWakeInfo, with the device's sysfs wakeup setting filling in when the query was
 * refused. wakeOnLanStatusFrom() then sums them up.
 */
#include "wake_on_lan_status.h"

#include <net/if.h> // before the kernel headers, which would declare the IFF_ flags a second time
#include <net/if_arp.h>

#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace tavrimex::host {

namespace {

// A file that cannot be opened or read gives an empty string, which the callers treat as no usable
// value.
std::string readFirstLine(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

} // namespace

codec::EncodableValue wakeOnLanStatusFrom(const std::vector<AdapterWakeInfo>& adapters) {
    int properties = 0;
    bool anyEnabled = false;
    for (const auto& a : adapters) {
        if (a.queried && a.supportsMagic) {
            ++properties;
            anyEnabled = anyEnabled || a.magicEnabled;
        }
    }
    // Three adapters, two supporting magic packets and one of those enabled, give "enabled", 3
    // checked and 2 properties. With no supporting adapter the status is "unknown", however many
    // were checked.
    const char* status = properties == 0 ? "unknown" : anyEnabled ? "enabled" : "disabled";
    return codec::EncodableMap{
        {"status", status},
        {"checkedAdapters", static_cast<int>(adapters.size())},
        {"wakeProperties", properties},
    };
}

WolAnswer queryWolByIoctl(const std::string& name) {
    // ifr_name holds IFNAMSIZ bytes including the terminating zero, which comes from the zeroed
    // request below. A longer name is rejected, since a shortened one could match another
    // interface.
    if (name.empty() || name.size() >= IFNAMSIZ) {
        return {WolAnswer::Kind::failed, 0, 0, ENODEV};
    }
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return {WolAnswer::Kind::failed, 0, 0, errno};
    }
    ethtool_wolinfo wol{};
    wol.cmd = ETHTOOL_GWOL;
    ifreq request{};
    std::memcpy(request.ifr_name, name.c_str(), name.size());
    // The kernel writes its answer through this pointer, so `wol` must outlive the ioctl.
    request.ifr_data = reinterpret_cast<char*>(&wol);
    const int rc = ioctl(fd, SIOCETHTOOL, &request);
    // Saved before close(), which may overwrite errno.
    const int error = rc != 0 ? errno : 0;
    close(fd);
    if (rc == 0) {
        return {WolAnswer::Kind::answered, wol.supported, wol.wolopts, 0};
    }
    if (error == EOPNOTSUPP) {
        return {WolAnswer::Kind::notSupported, 0, 0, error};
    }
    // Kept apart from other failures because only a refusal lets the device's wakeup setting stand
    // in for the answer.
    if (error == EPERM || error == EACCES) {
        return {WolAnswer::Kind::refused, 0, 0, error};
    }
    return {WolAnswer::Kind::failed, 0, 0, error};
}

WolAnswer queryAdapterWol(EthtoolNetlink* link, const std::string& name) {
    return link ? link->queryWol(name) : queryWolByIoctl(name);
}

AdapterWakeInfo adapterWakeInfoFrom(const std::string& name, const WolAnswer& answer) {
    AdapterWakeInfo info;
    info.name = name;
    info.queried = answer.kind == WolAnswer::Kind::answered;
    info.supportsMagic = info.queried && (answer.supported & WAKE_MAGIC) != 0;
    info.magicEnabled = info.queried && (answer.enabled & WAKE_MAGIC) != 0;
    return info;
}

// Gives no value when the file is missing or holds other text; the caller then keeps the plain
// query result.
std::optional<bool> deviceWakeupSetting(const std::filesystem::path& interfaceDir) {
    const std::string value = readFirstLine(interfaceDir / "device" / "power" / "wakeup");
    if (value == "enabled") {
        return true;
    }
    if (value == "disabled") {
        return false;
    }
    return std::nullopt;
}

AdapterWakeInfo adapterWakeInfoFrom(const std::string& name, const WolAnswer& answer,
                                    std::optional<bool> deviceWakeup) {
    // The adapter counts as queried and magic-capable, and the device setting decides whether it
    // is enabled: a refusal with "disabled" still adds one to wakeProperties. Any other kind of
    // answer ignores the setting.
    if (answer.kind == WolAnswer::Kind::refused && deviceWakeup) {
        return {name, true, true, *deviceWakeup};
    }
    return adapterWakeInfoFrom(name, answer);
}

bool isWakeCapableAdapter(int arpType, bool hasDevice, const std::string& hardwareAddress) {
    // Wireless interfaces report ARPHRD_ETHER as well; virtual ones (bridges, veth, tun) have no
    // backing device.
    if (arpType != ARPHRD_ETHER || !hasDevice || hardwareAddress.empty()) {
        return false;
    }
    // Rejects an address made only of zeros and colons, such as 00:00:00:00:00:00.
    return std::any_of(hardwareAddress.begin(), hardwareAddress.end(),
                       [](char c) { return c != '0' && c != ':'; });
}

codec::EncodableValue readWakeOnLanStatus() {
    namespace fs = std::filesystem;
    std::vector<AdapterWakeInfo> adapters;
    std::error_code ec;
    const fs::path root("/sys/class/net");
    std::optional<EthtoolNetlink> link = EthtoolNetlink::open();
    // The error-code forms do not throw on a failed open or step; the walk ends there and the
    // adapters found so far still count.
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path dir = it->path();
        int type = -1;
        try {
            type = std::stoi(readFirstLine(dir / "type"));
        } catch (const std::exception&) {
            // std::stoi throws on empty or non-numeric text, so an entry without a readable type
            // is skipped and the walk goes on.
            continue;
        }
        std::error_code deviceError;
        const bool hasDevice = fs::exists(dir / "device", deviceError);
        if (!isWakeCapableAdapter(type, hasDevice, readFirstLine(dir / "address"))) {
            continue;
        }
        const std::string name = dir.filename().string();
        adapters.push_back(adapterWakeInfoFrom(name, queryAdapterWol(link ? &*link : nullptr, name),
                                               deviceWakeupSetting(dir)));
    }
    std::sort(adapters.begin(), adapters.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return wakeOnLanStatusFrom(adapters);
}

} // namespace tavrimex::host
