#pragma once

#include "network/power/wake_targets.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <stdexcept>

class QUdpSocket;

namespace tavrimex {

// No group could send anything.
class WakeOnLanSocketError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct WakeOnLanOptions {
    // Ports every target address is sent to, in order.
    QList<quint16> ports = kWakePorts;
    // Pause after the first and the second of the three rounds.
    std::chrono::milliseconds roundGap{150};
    // The interface list; empty = this machine's (listNetworkInterfaces).
    std::function<QList<NetworkInterfaceAddresses>()> listInterfaces;
};

struct WakeOnLanResult {
    // "<group name> -> <address>:<port>", each once, in the order first sent.
    QStringList lines;
    // What the sockets reported as sent, summed over every datagram.
    qint64 bytesSent = 0;
    int datagramsSent = 0;
};

inline constexpr int kWakeRounds = 3;

// Switches on sending to broadcast addresses for a bound UDP socket.
bool enableBroadcast(QUdpSocket& socket);

// The magic packets of the valid, distinct MAC addresses, in order. Throws
// MacFormatError "No valid MAC address to wake" when none is valid.
QList<QByteArray> wakePacketsFor(const QStringList& macTexts);

// Sends the packets to every target of every group, group after group, in three rounds.
// A group that cannot bind or send ends silently; throws WakeOnLanSocketError when no
// line was sent at all.
QCoro::Task<WakeOnLanResult> sendWakePackets(QList<QByteArray> packets, QList<WakeTargetGroup> groups,
                                             std::chrono::milliseconds roundGap = std::chrono::milliseconds{
                                                 150});

// Wakes the MAC addresses through every interface and the last known IP's subnet.
QCoro::Task<WakeOnLanResult> sendWakeOnLan(QStringList macTexts, QString lastIp, WakeOnLanOptions options);
// With the default options. It builds them itself: GCC 12 destroys a defaulted options
// argument of an awaited call twice (scripts/check_coroutine_defaults.py).
inline QCoro::Task<WakeOnLanResult> sendWakeOnLan(QStringList macTexts, QString lastIp) {
    return sendWakeOnLan(std::move(macTexts), std::move(lastIp), WakeOnLanOptions{});
}

} // namespace tavrimex
