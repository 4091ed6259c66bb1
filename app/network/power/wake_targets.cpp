#include "network/power/wake_targets.h"

#include <QHostAddress>
#include <QNetworkInterface>

namespace tavrimex {

namespace {

// Routers do not forward this address, so it reaches only the link the socket sends on.
const QString kLimitedBroadcast = QStringLiteral("255.255.255.255");

bool isUsableAddress(const QString& text) {
    // Needed beside the filter in listNetworkInterfaces because a caller's own listInterfaces may
    // return such addresses.
    if (text.startsWith(QLatin1String("169.254."))) {
        return false;
    }
    const QHostAddress address(text);
    return !address.isLoopback() && !address.isLinkLocal();
}

} // namespace

std::optional<QString> broadcastAddressOf(const QString& ipv4) {
    const QStringList parts = ipv4.split(QLatin1Char('.'));
    if (parts.size() != 4) {
        return std::nullopt;
    }
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].toInt(&ok);
        if (!ok || values[i] < 0 || values[i] > 255) {
            return std::nullopt;
        }
    }
    // 223.x.x.x is the last first octet accepted; 224 and above are multicast or reserved and have
    // no subnet broadcast.
    if (values[0] == 127 || values[0] > 223) {
        return std::nullopt;
    }
    return QStringLiteral("%1.%2.%3.255").arg(values[0]).arg(values[1]).arg(values[2]);
}

QList<WakeTarget> expandWakeTargets(const QStringList& addresses, const QList<quint16>& ports) {
    QList<WakeTarget> targets;
    for (const QString& address : addresses) {
        for (quint16 port : ports) {
            const WakeTarget target{address, port};
            if (!targets.contains(target)) {
                targets.append(target);
            }
        }
    }
    return targets;
}

QList<WakeTargetGroup> wakeTargets(const QString& lastIp,
                                   const std::function<QList<NetworkInterfaceAddresses>()>& listInterfaces,
                                   const QList<quint16>& ports) {
    // An empty or malformed last IP gives nothing here, and the groups are then built without its
    // broadcast.
    const std::optional<QString> lastBroadcast = broadcastAddressOf(lastIp);
    QList<WakeTargetGroup> groups;
    try {
        const QList<NetworkInterfaceAddresses> interfaces =
            listInterfaces ? listInterfaces() : listNetworkInterfaces();
        for (const NetworkInterfaceAddresses& interface : interfaces) {
            for (const QString& address : interface.addresses) {
                if (!isUsableAddress(address)) {
                    continue;
                }
                QStringList addresses{kLimitedBroadcast};
                if (auto own = broadcastAddressOf(address)) {
                    addresses.append(*own);
                }
                if (lastBroadcast) {
                    addresses.append(*lastBroadcast);
                }
                groups.append({address, interface.name, expandWakeTargets(addresses, ports)});
            }
        }
    } catch (const std::exception&) {
        // Interfaces we cannot list are simply not used; the "any" group below still sends.
    }
    QStringList anyAddresses{kLimitedBroadcast};
    if (lastBroadcast) {
        anyAddresses.append(*lastBroadcast);
    }
    groups.append({QStringLiteral("0.0.0.0"), QStringLiteral("any"), expandWakeTargets(anyAddresses, ports)});
    return groups;
}

QList<NetworkInterfaceAddresses> listNetworkInterfaces() {
    QList<NetworkInterfaceAddresses> result;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (interface.flags().testFlag(QNetworkInterface::IsLoopBack)) {
            continue;
        }
        NetworkInterfaceAddresses entry{interface.name(), {}};
        for (const QNetworkAddressEntry& address : interface.addressEntries()) {
            const QHostAddress ip = address.ip();
            // IPv6 has no broadcast, so only IPv4 addresses are of use to the wake targets.
            if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip.isLoopback() || ip.isLinkLocal()) {
                continue;
            }
            entry.addresses.append(ip.toString());
        }
        if (!entry.addresses.isEmpty()) {
            result.append(entry);
        }
    }
    return result;
}

} // namespace tavrimex
