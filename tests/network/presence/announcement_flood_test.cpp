// Announcements are input from anyone on the link: a flood of them over loopback must
// leave the presence records, the verifications running at once and the open
// descriptors bounded.
#include "network/presence/multicast_service.h"
#include "network/presence/nearby_devices_notifier.h"
#include "network/presence/presence_checker.h"

#include "async_test.h"
#include "http_peer_prober.h"
#include "presence_fakes.h"
#include "test_certificate.h"

#include <QDir>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace std::chrono_literals;
using namespace tavrimex;

namespace {

int openDescriptors() {
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System).size());
}

QString floodFingerprint(int n) {
    return QStringLiteral("%1").arg(n, 40, 16, QLatin1Char('f'));
}

// Regression: every datagram became a presence record and a pin, any text counted as a
// fingerprint (60 KB ones too), and each new port started its own TLS connection.
TEST(AnnouncementFloodTest, RecordsVerificationsAndDescriptorsStayBounded) {
    // Endpoints that accept TCP and never answer TLS: each hello to them stays open
    // until its connect time-out, like the flooding sender's own ports would.
    constexpr int kStallingPorts = 64;
    std::vector<std::unique_ptr<QTcpServer>> stalling;
    for (int i = 0; i < kStallingPorts; ++i) {
        auto server = std::make_unique<QTcpServer>();
        ASSERT_TRUE(server->listen(QHostAddress::LocalHost, 0));
        stalling.push_back(std::move(server));
    }

    test::FakePresenceEnvironment env;
    const quint16 listenPort = [] {
        QUdpSocket probe;
        probe.bind(QHostAddress::LocalHost, 0);
        return probe.localPort();
    }();
    env.settings.multicastPort = listenPort;
    const test::TestCertificate& own = test::testCertificate(QStringLiteral("flood-listener"));
    RegisterDto self;
    self.alias = QStringLiteral("Listener");
    self.fingerprint = own.fingerprint;
    self.port = 41285;
    self.version = kProtocolVersion;
    test::HttpPeerProber prober(PeerClientIdentity{own.key, own.certificate}, self);
    NearbyDevicesNotifier registry(env);
    NearbyDevicesOptions quiet;
    quiet.startRefreshTimer = false;
    PresenceChecker checker(registry, env, prober, quiet);
    MulticastServiceOptions options;
    const auto lo = QNetworkInterface::interfaceFromName(QStringLiteral("lo"));
    options.interfaceLister = [lo] {
        return QList<MulticastInterface>{
            MulticastInterface{QStringLiteral("lo"), lo.index(), QHostAddress(QStringLiteral("127.0.0.1"))}};
    };
    options.socket.loopback = true;
    options.socket.defaultRouteFallback = false;
    MulticastService multicast(env, registry, checker, options);
    test::runTask(multicast.restartMulticastListener(), 5s);
    ASSERT_TRUE(multicast.isListening());

    QUdpSocket sender;
    const int before = openDescriptors();
    int peakDescriptors = before;
    int peakVerifications = 0;
    constexpr int kBatches = 16;
    constexpr int kPerBatch = 50;
    for (int batch = 0; batch < kBatches; ++batch) {
        for (int i = 0; i < kPerBatch; ++i) {
            const int n = batch * kPerBatch + i;
            const quint16 port = stalling[n % kStallingPorts]->serverPort();
            const QByteArray datagram =
                "P10|" + floodFingerprint(n).toLatin1() + "|" + QByteArray::number(port);
            sender.writeDatagram(datagram, QHostAddress::LocalHost, listenPort);
        }
        // A name far too long for a fingerprint is refused outright.
        sender.writeDatagram("P10|" + QByteArray(60000, 'a') + "|41285", QHostAddress::LocalHost, listenPort);
        // So is a port field of a whole datagram's length in the network log.
        sender.writeDatagram("P10|" + floodFingerprint(100000 + batch).toLatin1() + "|" +
                                 QByteArray(60000, '9'),
                             QHostAddress::LocalHost, listenPort);
        test::runLoopFor(40ms);
        peakDescriptors = std::max(peakDescriptors, openDescriptors());
        peakVerifications = std::max(peakVerifications, checker.verificationsInFlight());
    }

    EXPECT_GT(env.linesStartingWith(QStringLiteral("[UDP] Announcement from 127.0.0.1")).size(),
              NearbyDevicesNotifier::kMaxPresenceRecords)
        << "the flood must have been heard";
    EXPECT_LE(registry.presenceRecordCount(), NearbyDevicesNotifier::kMaxPresenceRecords);
    EXPECT_FALSE(registry.presenceRecord(QString(60000, u'a')).has_value());
    EXPECT_FALSE(
        env.linesStartingWith(QStringLiteral("[UDP] Invalid fingerprint in multicast datagram")).isEmpty());
    const QStringList invalidPorts =
        env.linesStartingWith(QStringLiteral("[UDP] Announcement from 127.0.0.1 with invalid"));
    ASSERT_FALSE(invalidPorts.isEmpty());
    for (const QString& line : invalidPorts) {
        EXPECT_LT(line.size(), 120) << "a sender's field is logged only in part";
    }
    EXPECT_LE(peakVerifications, PresenceChecker::kMaxVerificationsInFlight);
    // A hello holds its client socket and, here, the accepted socket of the stalling end.
    EXPECT_LE(peakDescriptors - before, 2 * PresenceChecker::kMaxVerificationsInFlight + 8);

    // Once the hellos have timed out, nothing is left open.
    ASSERT_TRUE(test::runLoopUntil([&] { return checker.verificationsInFlight() == 0; }, 10s));
    stalling.clear();
    test::runLoopFor(50ms);
    EXPECT_LE(openDescriptors(), before);
}

} // namespace
