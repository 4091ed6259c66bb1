/*
 * Filters IPv4 adapter entries and turns them into ordered address lists. selectLocalAddresses()
 * sorts the entries with the predicates, then passes the remaining addresses to orderLocalIps()
 * twice, once for the local list and once for the sweepable one. platformNetworkAdapters() builds
 * such entries from Qt without a prefix length, which the sweep test lets through. No state is
 * kept between calls.
 */
#include "network/discovery/network_adapter.h"

#include "network/discovery/ipv4_address.h"

#include <QHostAddress>
#include <QNetworkInterface>

#include <algorithm>

namespace tavrimex {

namespace {

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QStringList withoutDuplicates(const QStringList& items) {
    QStringList result;
    for (const auto& item : items) {
        if (!result.contains(item)) {
            result.append(item);
        }
    }
    return result;
}

} // namespace

QString NetworkAdapter::toString() const {
    return QStringLiteral("%1/%2 (%3 #%4, up: %5, preferred: %6)")
        .arg(address, prefixLength ? QString::number(*prefixLength) : QStringLiteral("null"), interfaceName)
        .arg(interfaceIndex)
        .arg(boolText(isUp), boolText(isPreferred));
}

bool isLocalAddressAdapter(const NetworkAdapter& adapter) {
    return adapter.isUp && adapter.isPreferred && isPrivateIpv4(adapter.address);
}

// An empty optional compares unequal to 32, so an unknown prefix passes. Whether the address is
// private is left to the callers.
bool isLegacyScanAdapter(const NetworkAdapter& adapter) {
    return adapter.isUp && adapter.isPreferred && adapter.prefixLength != 32;
}

bool isIgnoredScanAdapter(const NetworkAdapter& adapter) {
    return isPrivateIpv4(adapter.address) && !isLegacyScanAdapter(adapter);
}

QStringList orderLocalIps(const QStringList& addresses, const std::optional<QString>& preferred) {
    QStringList list = addresses;
    bool rankPreferred = false;
    if (preferred) {
        // The preferred address is returned even though the list does not hold it.
        if (addresses.isEmpty()) {
            return {*preferred};
        }
        // The preferred address goes in front before duplicates are dropped, so its first copy is
        // the one kept. If it ends in ".1" it gets no top rank, but still leads the other ".1"
        // addresses.
        list = withoutDuplicates(QStringList{*preferred} + addresses);
        rankPreferred = !preferred->endsWith(QStringLiteral(".1"));
    }
    auto rank = [&](const QString& address) {
        if (rankPreferred && address == *preferred) {
            return 10;
        }
        return address.endsWith(QStringLiteral(".1")) ? 0 : 1;
    };
    std::stable_sort(list.begin(), list.end(),
                     [&](const QString& a, const QString& b) { return rank(a) > rank(b); });
    return list;
}

QString formatAddressList(const QStringList& items) {
    return QStringLiteral("[") + items.join(QStringLiteral(", ")) + QStringLiteral("]");
}

LocalAddresses selectLocalAddresses(const QList<NetworkAdapter>& adapters,
                                    const std::optional<QString>& wifiAddress) {
    std::optional<QString> wifi;
    if (wifiAddress && isPrivateIpv4(*wifiAddress)) {
        wifi = wifiAddress;
    }
    LocalAddresses result;
    QList<NetworkAdapter> local;
    for (const auto& adapter : adapters) {
        if (isLocalAddressAdapter(adapter)) {
            local.append(adapter);
        }
        // Not an else branch: a private /32 that is up and preferred lands in both the local and
        // the ignored list.
        if (isIgnoredScanAdapter(adapter)) {
            result.ignored.append(adapter);
        }
    }
    QStringList localAddresses;
    QStringList legacyAddresses;
    // Cleared below for a /32, because orderLocalIps() inserts the preferred address even when the
    // list lacks it and would bring it back into the sweep.
    std::optional<QString> legacyWifi = wifi;
    for (const auto& adapter : local) {
        localAddresses.append(adapter.address);
        if (isLegacyScanAdapter(adapter)) {
            legacyAddresses.append(adapter.address);
        } else if (wifi && adapter.address == *wifi) {
            // A /32 address (a VPN tunnel) has no neighbours to sweep, also as the Wi-Fi one.
            legacyWifi.reset();
        }
    }
    result.local = orderLocalIps(localAddresses, wifi);
    result.legacyScan = orderLocalIps(legacyAddresses, legacyWifi);
    return result;
}

QList<NetworkAdapter> platformNetworkAdapters() {
    QList<NetworkAdapter> adapters;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const auto& iface : interfaces) {
        for (const auto& entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip.isLoopback() || ip.isLinkLocal()) {
                continue;
            }
            adapters.append(NetworkAdapter{ip.toString(), iface.humanReadableName(), iface.index(),
                                           std::nullopt, true, true});
        }
    }
    return adapters;
}

} // namespace tavrimex
