/*
 * Sends wake packets to loopback sockets and checks their content, order, number and spacing, then
 * the cases where sending fails. The fixture stamps each datagram with its arrival time, which is
 * how the pauses between rounds are measured. The failure tests separate a group that cannot send,
 * which is passed over while another works, from a call in which nothing could be sent, which
 * throws.
 */
#include "core/records/mac_address.h"
#include "network/power/wake_on_lan_sender.h"

#include "async_test.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace std::chrono_literals;

namespace {

struct Received {
    quint16 port;
    QByteArray bytes;
    qint64 atMs;
};

// Two loopback receivers on ephemeral ports stand in for ports 9 and 7.
class WakeReceivers : public ::testing::Test {
protected:
    void SetUp() override {
        clock.start();
        for (QUdpSocket* socket : {&first, &second}) {
            ASSERT_TRUE(socket->bind(QHostAddress::LocalHost, 0));
            QObject::connect(socket, &QUdpSocket::readyRead, socket, [this, socket] {
                // One readyRead signal can stand for several datagrams, so the queue is emptied
                // each time.
                while (socket->hasPendingDatagrams()) {
                    const QNetworkDatagram datagram = socket->receiveDatagram();
                    received.push_back({socket->localPort(), datagram.data(), clock.elapsed()});
                }
            });
        }
    }

    // Combines one address with both ports into two targets. The ports exist only after SetUp has
    // bound the sockets.
    WakeTargetGroup loopbackGroup() const {
        return {QStringLiteral("127.0.0.1"), QStringLiteral("lo"),
                expandWakeTargets({QStringLiteral("127.0.0.1")}, {first.localPort(), second.localPort()})};
    }

    QElapsedTimer clock;
    QUdpSocket first;
    QUdpSocket second;
    std::vector<Received> received;
};

TEST_F(WakeReceivers, ThreeRoundsOfEveryPacketToEveryPort) {
    const QStringList macs = {QStringLiteral("00-1A-2B-3C-4D-5E"), QStringLiteral("00:1a:2b:3c:4d:5e"),
                              QStringLiteral("not a mac"), QStringLiteral("A4B1.C2D3.E4F5")};
    const QList<QByteArray> packets = wakePacketsFor(macs);
    ASSERT_EQ(packets.size(), 2); // the repeat in another form and the invalid text are dropped

    // The pause is left at its default here, so the time check at the end measures the normal
    // spacing.
    const WakeOnLanResult result = test::runTask(sendWakePackets(packets, {loopbackGroup()}));
    const QString a = QString::number(first.localPort());
    const QString b = QString::number(second.localPort());
    EXPECT_EQ(result.lines,
              (QStringList{QStringLiteral("lo -> 127.0.0.1:") + a, QStringLiteral("lo -> 127.0.0.1:") + b}));
    EXPECT_EQ(result.datagramsSent, 3 * 2 * 2);
    // A packet is 102 bytes: six bytes of 0xFF and the six-byte address sixteen times. Twelve of
    // them make 1224.
    EXPECT_EQ(result.bytesSent, 3 * 2 * 2 * 102);

    ASSERT_TRUE(test::runLoopUntil([&] { return received.size() == 12; }, 5s)) << received.size();
    QByteArray expectedFirst(6, char(0xFF));
    QByteArray expectedSecond(6, char(0xFF));
    for (int i = 0; i < 16; ++i) {
        expectedFirst += QByteArray::fromHex("001a2b3c4d5e");
        expectedSecond += QByteArray::fromHex("a4b1c2d3e4f5");
    }
    // Both receivers append to one list, so parity tells the packets apart: 0 and 1 are the two
    // packets on the first port, 2 and 3 the same two on the second.
    for (std::size_t i = 0; i < received.size(); ++i) {
        // Per round: first port gets both packets, then the second port.
        EXPECT_EQ(received[i].bytes, i % 2 == 0 ? expectedFirst : expectedSecond) << i;
    }
    int onFirst = 0;
    for (const Received& r : received) {
        onFirst += r.port == first.localPort() ? 1 : 0;
    }
    EXPECT_EQ(onFirst, 6);
    // Two pauses between the three rounds.
    EXPECT_GE(received.back().atMs - received.front().atMs, 250);
}

TEST_F(WakeReceivers, AGroupThatCannotSendEndsSilently) {
    // This address comes from a range reserved for documentation, so no local socket can be bound
    // to it. Its target is a live receiver, so a packet sent in spite of that would show up in the
    // count.
    WakeTargetGroup unbindable{QStringLiteral("203.0.113.1"), QStringLiteral("gone"),
                               expandWakeTargets({QStringLiteral("127.0.0.1")}, {first.localPort()})};
    // Here the socket can be bound, but the target text is not an address.
    WakeTargetGroup badTarget{QStringLiteral("127.0.0.1"),
                              QStringLiteral("bad"),
                              {{QStringLiteral("no-address"), first.localPort()}}};
    const WakeOnLanResult result =
        test::runTask(sendWakePackets({buildMagicPacket(QStringLiteral("00:1a:2b:3c:4d:5e"))},
                                      {unbindable, badTarget, loopbackGroup()}, 10ms));
    // Only the loopback group may report, with one line per port. One packet to two ports in three
    // rounds gives the six datagrams awaited below.
    EXPECT_EQ(result.lines.size(), 2);
    EXPECT_TRUE(result.lines[0].startsWith(QStringLiteral("lo -> ")));
    ASSERT_TRUE(test::runLoopUntil([&] { return received.size() == 6; }, 5s));
}

TEST(WakeOnLan, FailuresWithoutAnythingSent) {
    try {
        // Neither entry is a MAC address, so no packet can be built and the call must fail instead
        // of reporting an empty success.
        test::runTask(sendWakeOnLan({QStringLiteral("xx"), QString()}, QStringLiteral("192.168.1.20")));
        ADD_FAILURE() << "no valid MAC address but no error";
    } catch (const MacFormatError& error) {
        EXPECT_STREQ(error.what(), "No valid MAC address to wake");
    }
    // The same kind of group that is passed over beside a working one is now the only one, so its
    // failure has to become an error.
    WakeTargetGroup unbindable{
        QStringLiteral("203.0.113.1"), QStringLiteral("gone"), {{QStringLiteral("127.0.0.1"), 9}}};
    try {
        test::runTask(
            sendWakePackets({buildMagicPacket(QStringLiteral("00:1a:2b:3c:4d:5e"))}, {unbindable}, 10ms));
        ADD_FAILURE() << "nothing sent but no error";
    } catch (const WakeOnLanSocketError& error) {
        EXPECT_STREQ(error.what(), "Wake-on-LAN could not be sent on any interface");
    }
}

} // namespace
