#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavrimex {

// One IPv4 unicast address of a network adapter.
struct NetworkAdapter {
    QString address;
    QString interfaceName;
    int interfaceIndex = 0;
    std::optional<int> prefixLength; // absent for adapters of the platform fallback
    bool isUp = false;
    bool isPreferred = false;

    bool operator==(const NetworkAdapter&) const = default;

    // "192.168.1.20/24 (Ethernet #7, up: true, preferred: true)"; "null" for no prefix.
    QString toString() const;
};

// Up, preferred and private: the address belongs in the local address list.
bool isLocalAddressAdapter(const NetworkAdapter& adapter);
// Up, preferred and not a /32 (an absent prefix counts as not /32): its /24 may be swept.
bool isLegacyScanAdapter(const NetworkAdapter& adapter);
// Private but not sweepable: reported once in the network-state log line.
bool isIgnoredScanAdapter(const NetworkAdapter& adapter);

// Orders addresses for advertising and sweeping: the preferred address first (unless it
// ends in ".1"), then the others, then the ".1" addresses, which are usually routers or
// virtual-machine host sides. The sort is stable.
QStringList orderLocalIps(const QStringList& addresses, const std::optional<QString>& preferred);

// "[a, b]": the bracketed list form of the network-state log lines.
QString formatAddressList(const QStringList& items);

struct LocalAddresses {
    QStringList legacyScan;
    QStringList local;
    QList<NetworkAdapter> ignored;
};

// Picks the local and the sweepable addresses out of the adapter list. The Wi-Fi address is
// used only when it is private.
LocalAddresses selectLocalAddresses(const QList<NetworkAdapter>& adapters,
                                    const std::optional<QString>& wifiAddress);

// The platform's interface list as adapters: IPv4 only, no loopback or link-local
// addresses, no prefix length, every one up and preferred. The fallback when the host
// cannot list its adapters.
QList<NetworkAdapter> platformNetworkAdapters();

} // namespace tavrimex
