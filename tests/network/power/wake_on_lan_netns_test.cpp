/*
 * Sends real Wake-on-LAN broadcasts inside a private network namespace and checks what arrives.
 * NetnsScope builds the namespace with the ip tool, moves the process into it and undoes both in
 * its destructor. The test then binds two receivers, sends through the public function and
 * compares the reported lines, the datagram count and the received bytes. Where the namespace
 * cannot be made, for example without root, the test is skipped. Sockets belong to the namespace
 * they are created in, so entering has to come before any socket is opened.
 */
#include "core/records/mac_address.h"
#include "network/power/wake_on_lan_sender.h"

#include "async_test.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QProcess>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <memory>

using namespace tavrimex;
using namespace std::chrono_literals;

namespace {

// Moves this (single-threaded) test process into a fresh network namespace holding one
// veth pair, so real broadcasts can be sent without touching any real network, and
// moves it back afterwards.
class NetnsScope {
public:
    // The process id keeps the names of test processes running at the same time apart.
    NetnsScope() : m_name(QStringLiteral("tvx-wol-%1").arg(QCoreApplication::applicationPid())) {}

    // Undoes only what enter() got done, as recorded in the flags, so it also works after a
    // failure halfway. The process goes back first, because that needs the descriptor closed next,
    // and the namespace is deleted once the process has left it.
    ~NetnsScope() {
        if (m_entered && m_original >= 0) {
            ::setns(m_original, CLONE_NEWNET);
        }
        if (m_original >= 0) {
            ::close(m_original);
        }
        if (m_created) {
            run({QStringLiteral("netns"), QStringLiteral("del"), m_name});
        }
    }

    // Empty on success, else why the namespace could not be made.
    QString enter() {
        if (::geteuid() != 0) {
            return QStringLiteral("needs root for ip netns");
        }
        // An open descriptor is the way back: it keeps referring to the original namespace after
        // the switch. Close-on-exec keeps it out of the ip processes started below.
        m_original = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        if (m_original < 0) {
            return QStringLiteral("cannot open the current network namespace");
        }
        if (!run({QStringLiteral("netns"), QStringLiteral("add"), m_name})) {
            return QStringLiteral("ip netns add failed");
        }
        // Set right after the add, so that a failure in a later step still deletes the namespace.
        m_created = true;
        // With -n each ip command acts inside the new namespace while this process is still in the
        // old one.
        const QStringList n{QStringLiteral("-n"), m_name};
        const QList<QStringList> steps = {
            n + QStringList{"link", "add", "va", "type", "veth", "peer", "name", "vb"},
            n + QStringList{"addr", "add", "10.213.7.1/24", "dev", "va"},
            n + QStringList{"link", "set", "lo", "up"},
            n + QStringList{"link", "set", "va", "up"},
            n + QStringList{"link", "set", "vb", "up"},
            // Like a real LAN: without a default route the unbound "any" socket could not
            // reach the limited broadcast address at all.
            n + QStringList{"route", "add", "default", "dev", "va"},
        };
        for (const QStringList& step : steps) {
            if (!run(step)) {
                return QStringLiteral("ip %1 failed").arg(step.join(QLatin1Char(' ')));
            }
        }
        // Named namespaces made by ip are found under /run/netns.
        const int target = ::open(("/run/netns/" + m_name.toStdString()).c_str(), O_RDONLY | O_CLOEXEC);
        if (target < 0) {
            return QStringLiteral("cannot open the new namespace");
        }
        const int rc = ::setns(target, CLONE_NEWNET);
        ::close(target);
        if (rc != 0) {
            return QStringLiteral("setns failed");
        }
        m_entered = true;
        return {};
    }

private:
    static bool run(const QStringList& arguments) {
        // False when ip cannot be started, takes over ten seconds, crashes or returns a non-zero
        // code.
        QProcess ip;
        ip.start(QStringLiteral("ip"), arguments);
        return ip.waitForFinished(10000) && ip.exitStatus() == QProcess::NormalExit && ip.exitCode() == 0;
    }

    QString m_name;
    int m_original = -1;
    bool m_created = false;
    bool m_entered = false;
};

TEST(WakeOnLanNetns, BroadcastsReachPortsOfTheSubnetInThreeRounds) {
    NetnsScope scope;
    const QString why = scope.enter();
    if (!why.isEmpty()) {
        GTEST_SKIP() << why.toStdString();
    }
    // Only send once it is certain that the namespace's interfaces are the ones in use.
    const QList<NetworkInterfaceAddresses> interfaces = listNetworkInterfaces();
    // Only va may be listed: loopback and vb, which has no address, are left out. These assertions
    // end the test before anything is sent if another network is in use.
    ASSERT_EQ(interfaces.size(), 1);
    ASSERT_EQ(interfaces[0].name, QStringLiteral("va"));
    ASSERT_EQ(interfaces[0].addresses, QStringList{QStringLiteral("10.213.7.1")});

    std::vector<std::unique_ptr<QUdpSocket>> receivers;
    QList<quint16> ports;
    std::map<quint16, QList<QByteArray>> received;
    for (int i = 0; i < 2; ++i) {
        auto socket = std::make_unique<QUdpSocket>();
        // Bound to any address, because on Linux a socket bound to one unicast address does not
        // receive broadcasts. Port 0 lets the system pick a free port.
        ASSERT_TRUE(socket->bind(QHostAddress::AnyIPv4, 0));
        QUdpSocket* raw = socket.get();
        const quint16 port = raw->localPort();
        ports.append(port);
        // The raw pointer is captured since the owning one is moved into the list below.
        QObject::connect(raw, &QUdpSocket::readyRead, raw, [raw, port, &received] {
            while (raw->hasPendingDatagrams()) {
                received[port].append(raw->receiveDatagram().data());
            }
        });
        receivers.push_back(std::move(socket));
    }

    WakeOnLanOptions options;
    options.ports = ports;
    const WakeOnLanResult result = test::runTask(
        sendWakeOnLan({QStringLiteral("00-1A-2B-3C-4D-5E")}, QStringLiteral("10.213.7.99"), options));
    const QString a = QString::number(ports[0]);
    const QString b = QString::number(ports[1]);
    EXPECT_EQ(result.lines, (QStringList{
                                QStringLiteral("va -> 255.255.255.255:") + a,
                                QStringLiteral("va -> 255.255.255.255:") + b,
                                QStringLiteral("va -> 10.213.7.255:") + a,
                                QStringLiteral("va -> 10.213.7.255:") + b,
                                QStringLiteral("any -> 255.255.255.255:") + a,
                                QStringLiteral("any -> 255.255.255.255:") + b,
                                QStringLiteral("any -> 10.213.7.255:") + a,
                                QStringLiteral("any -> 10.213.7.255:") + b,
                            }));
    // Two groups x three rounds x two addresses per port.
    EXPECT_EQ(result.datagramsSent, 2 * 3 * 2 * 2);
    // The MAC address is written differently from the one sent, yet must give the same packet.
    const QByteArray packet = buildMagicPacket(QStringLiteral("00:1a:2b:3c:4d:5e"));
    // The 24 datagrams are spread evenly over two ports, so each port waits for 12.
    ASSERT_TRUE(test::runLoopUntil(
        [&] { return received[ports[0]].size() >= 12 && received[ports[1]].size() >= 12; }, 5s))
        << received[ports[0]].size() << " / " << received[ports[1]].size();
    for (quint16 port : ports) {
        for (const QByteArray& bytes : received[port]) {
            EXPECT_EQ(bytes, packet);
        }
    }
}

} // namespace
