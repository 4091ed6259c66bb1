/*
 * Builds magic packets from MAC texts and sends them as UDP broadcasts, one freshly bound socket
 * per target group. The packets are built before the targets are worked out, so a call without a
 * valid MAC throws before any socket is opened. A failure ends only its own group, and the groups
 * after it still get their turn.
 */
#include "network/power/wake_on_lan_sender.h"

#include "core/records/mac_address.h"
#include "platform/this_platform.h"

#include <QHostAddress>
#include <QUdpSocket>

#include <QCoroTimer>

namespace tavrimex {

bool enableBroadcast(QUdpSocket& socket) {
    const auto descriptor = socket.socketDescriptor();
    // The option is set on the native descriptor, which is -1 while no socket exists, so
    // sendWakePackets binds first.
    return descriptor != -1 && enableUdpBroadcast(descriptor);
}

QList<QByteArray> wakePacketsFor(const QStringList& macTexts) {
    QStringList seen;
    QList<QByteArray> packets;
    for (const QString& text : macTexts) {
        const std::optional<QString> mac = normalizeMac(text);
        // Compared in normalised form, so two spellings that normalise to the same text give one
        // packet.
        if (!mac || seen.contains(*mac)) {
            continue;
        }
        seen.append(*mac);
        packets.append(buildMagicPacket(*mac));
    }
    if (packets.isEmpty()) {
        throw MacFormatError("No valid MAC address to wake");
    }
    return packets;
}

QCoro::Task<WakeOnLanResult> sendWakePackets(QList<QByteArray> packets, QList<WakeTargetGroup> groups,
                                             std::chrono::milliseconds roundGap) {
    WakeOnLanResult result;
    for (const WakeTargetGroup& group : groups) {
        QUdpSocket socket;
        const QHostAddress local(group.localAddress);
        // Port 0 lets the system choose the source port.
        if (local.isNull() || !socket.bind(local, 0) || !enableBroadcast(socket)) {
            continue;
        }
        bool groupFailed = false;
        for (int round = 0; round < kWakeRounds && !groupFailed; ++round) {
            for (const WakeTarget& target : group.targets) {
                const QHostAddress address(target.address);
                if (address.isNull()) {
                    groupFailed = true;
                    break;
                }
                for (const QByteArray& packet : packets) {
                    const qint64 written = socket.writeDatagram(packet, address, target.port);
                    if (written < 0) {
                        // Ends the remaining targets and rounds of this group; datagrams already
                        // sent stay in the totals.
                        groupFailed = true;
                        break;
                    }
                    result.bytesSent += written;
                    ++result.datagramsSent;
                }
                if (groupFailed) {
                    break;
                }
                const QString line = group.name + QStringLiteral(" -> ") + target.address + QLatin1Char(':') +
                                     QString::number(target.port);
                if (!result.lines.contains(line)) {
                    result.lines.append(line);
                }
            }
            // The pause falls only between rounds: three rounds at 150 ms wait 300 ms per group,
            // and groups add up because they run in turn.
            if (!groupFailed && round + 1 < kWakeRounds) {
                co_await QCoro::sleepFor(roundGap);
            }
        }
        socket.close();
    }
    // A line needs every packet to reach the socket for one target. If the first of two packets is
    // sent and the second fails in every group, datagramsSent is above zero and this still throws.
    if (result.lines.isEmpty()) {
        throw WakeOnLanSocketError("Wake-on-LAN could not be sent on any interface");
    }
    co_return result;
}

QCoro::Task<WakeOnLanResult> sendWakeOnLan(QStringList macTexts, QString lastIp, WakeOnLanOptions options) {
    QList<QByteArray> packets = wakePacketsFor(macTexts);
    QList<WakeTargetGroup> groups = wakeTargets(lastIp, options.listInterfaces, options.ports);
    WakeOnLanResult result =
        co_await sendWakePackets(std::move(packets), std::move(groups), options.roundGap);
    co_return result;
}

} // namespace tavrimex
