#include "wake_on_lan_status.h"

#include <net/if.h> // before the kernel headers, which would declare the IFF_ flags a second time
#include <net/if_arp.h>

#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace tavrimex::host {

namespace {

std::string readFirstLine(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

AdapterWakeInfo queryAdapter(int socketFd, const std::string& name) {
    AdapterWakeInfo info;
    info.name = name;
    if (name.size() >= IFNAMSIZ) {
        return info;
    }
    ethtool_wolinfo wol{};
    wol.cmd = ETHTOOL_GWOL;
    ifreq request{};
    std::memcpy(request.ifr_name, name.c_str(), name.size());
    request.ifr_data = reinterpret_cast<char*>(&wol);
    // Needs CAP_NET_ADMIN on most kernels; a refusal leaves the adapter unread.
    if (ioctl(socketFd, SIOCETHTOOL, &request) != 0) {
        return info;
    }
    info.queried = true;
    info.supportsMagic = (wol.supported & WAKE_MAGIC) != 0;
    info.magicEnabled = (wol.wolopts & WAKE_MAGIC) != 0;
    return info;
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
    const char* status = properties == 0 ? "unknown" : anyEnabled ? "enabled" : "disabled";
    return codec::EncodableMap{
        {"status", status},
        {"checkedAdapters", static_cast<int>(adapters.size())},
        {"wakeProperties", properties},
    };
}

bool isWakeCapableAdapter(int arpType, bool hasDevice, const std::string& hardwareAddress) {
    // Wireless interfaces report ARPHRD_ETHER as well; virtual ones (bridges, veth, tun) have no
    // backing device.
    if (arpType != ARPHRD_ETHER || !hasDevice || hardwareAddress.empty()) {
        return false;
    }
    return std::any_of(hardwareAddress.begin(), hardwareAddress.end(),
                       [](char c) { return c != '0' && c != ':'; });
}

codec::EncodableValue readWakeOnLanStatus() {
    namespace fs = std::filesystem;
    std::vector<AdapterWakeInfo> adapters;
    std::error_code ec;
    const fs::path root("/sys/class/net");
    const int socketFd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path dir = it->path();
        int type = -1;
        try {
            type = std::stoi(readFirstLine(dir / "type"));
        } catch (const std::exception&) {
            continue;
        }
        std::error_code deviceError;
        const bool hasDevice = fs::exists(dir / "device", deviceError);
        if (!isWakeCapableAdapter(type, hasDevice, readFirstLine(dir / "address"))) {
            continue;
        }
        adapters.push_back(socketFd >= 0 ? queryAdapter(socketFd, dir.filename().string())
                                         : AdapterWakeInfo{dir.filename().string()});
    }
    if (socketFd >= 0) {
        close(socketFd);
    }
    std::sort(adapters.begin(), adapters.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return wakeOnLanStatusFrom(adapters);
}

} // namespace tavrimex::host
