#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tavrimex {

struct WakeTarget {
    QString address;
    quint16 port = 0;
    bool operator==(const WakeTarget&) const = default;
};

// The sockets of one wake: sent from one local address to its targets.
struct WakeTargetGroup {
    QString localAddress;
    QString name;
    QList<WakeTarget> targets;
    bool operator==(const WakeTargetGroup&) const = default;
};

// One interface with its IPv4 addresses as text.
struct NetworkInterfaceAddresses {
    QString name;
    QStringList addresses;
};

// Wake-on-LAN listeners conventionally use the discard and echo ports.
inline const QList<quint16> kWakePorts = {9, 7};

// "a.b.c.255" for a usable IPv4 text (not loopback, multicast or reserved); nothing for
// anything else.
std::optional<QString> broadcastAddressOf(const QString& ipv4);

// Each address on each port, in order, without repeats.
QList<WakeTarget> expandWakeTargets(const QStringList& addresses, const QList<quint16>& ports = kWakePorts);

// One group per usable interface address (limited broadcast, its /24 broadcast and the
// last IP's broadcast) and last the "any" group. A failing interface list keeps what was
// built so far.
QList<WakeTargetGroup> wakeTargets(const QString& lastIp,
                                   const std::function<QList<NetworkInterfaceAddresses>()>& listInterfaces,
                                   const QList<quint16>& ports = kWakePorts);

// This machine's interfaces with their IPv4 addresses, without loopback and link-local ones.
QList<NetworkInterfaceAddresses> listNetworkInterfaces();

} // namespace tavrimex
