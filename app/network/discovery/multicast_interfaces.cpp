/*
 * Picks the network interfaces that can carry multicast on the LAN and keeps the list for a few
 * seconds, so that frequent callers do not query the platform each time. The cache takes its clock
 * and its lister from outside, and clear() forces a new listing on the next call.
 */
#include "network/discovery/multicast_interfaces.h"

#include <QNetworkInterface>

namespace tavrimex {

bool isUsableInterface(const QString& name, const QList<QHostAddress>& ipv4Addresses) {
    const QString lower = name.toLower();
    // Matches anywhere in the name and in any letter case, so "awdl0" is refused.
    if (lower.contains(QStringLiteral("awdl")) || lower.contains(QStringLiteral("llw"))) {
        return false;
    }
    for (const auto& address : ipv4Addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()) {
            return true;
        }
    }
    return false;
}

QList<MulticastInterface> listPlatformMulticastInterfaces() {
    QList<MulticastInterface> result;
    for (const auto& iface : QNetworkInterface::allInterfaces()) {
        QList<QHostAddress> addresses;
        for (const auto& entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            // Link-local addresses are dropped here because isUsableInterface would accept them.
            if (ip.protocol() == QAbstractSocket::IPv4Protocol && !ip.isLoopback() && !ip.isLinkLocal()) {
                addresses.append(ip);
            }
        }
        if (isUsableInterface(iface.name(), addresses)) {
            // front() has an element here: isUsableInterface refuses an empty address list.
            result.append(MulticastInterface{iface.name(), iface.index(), addresses.front()});
        }
    }
    return result;
}

MulticastInterfaceCache::MulticastInterfaceCache(SteadyClock clock, Lister lister)
    : m_clock(std::move(clock)), m_lister(std::move(lister)) {}

QList<MulticastInterface> MulticastInterfaceCache::interfaces() {
    const auto now = m_clock();
    // An empty list counts as cached too; at exactly 5 s the interfaces are listed again.
    if (m_cached && now - m_cachedAt < kLifetime) {
        return *m_cached;
    }
    m_cached = m_lister();
    m_cachedAt = now;
    return *m_cached;
}

void MulticastInterfaceCache::clear() {
    m_cached.reset();
}

} // namespace tavrimex
