// Wake-on-LAN packets from A arriving in B's namespace (and A quitting cleanly after its wakes),
// and B leaving cleanly with A listing it offline.
#include "e2e_fixture.h"
#include "peer_stand_ins.h"

#include "async_test.h"

using namespace tavrimex::e2e;

namespace {

using PresenceE2eTest = PairedInstallationsTest;

QByteArray magicPacketFor(const QString& mac) {
    const QByteArray bytes = QByteArray::fromHex(mac.toLatin1().replace(':', "").replace('-', ""));
    QByteArray packet(6, char(0xFF));
    for (int i = 0; i < 16; ++i) {
        packet += bytes;
    }
    return packet;
}

TEST_F(PresenceE2eTest, WakeOnLanPacketsArriveInBsNamespace) {
    const Json atA = favoriteOf(*a, fingerprintB);
    ASSERT_TRUE(atA.contains("macAddresses") && atA["macAddresses"].is_array() &&
                !atA["macAddresses"].empty())
        << "pairing brought B's MAC address: " << atA.dump();
    const QString mac = QString::fromStdString(atA["macAddresses"][0].get<std::string>());
    UdpListener listener(link->nameB(), {9, 7});
    ASSERT_TRUE(listener.bound());

    const ControlReply woken = a->command(QStringLiteral("wake ") + fingerprintB, 20s);
    ASSERT_TRUE(woken) << woken.error.toStdString() << E2E_OUTPUT;
    const QByteArray packet = magicPacketFor(mac);
    auto arrivedOn = [&](quint16 port) {
        for (const auto& datagram : listener.received()) {
            if (datagram.port == port && datagram.data == packet) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(tavrimex::test::runLoopUntil([&] { return arrivedOn(9) && arrivedOn(7); }, 5s))
        << listener.received().size() << " datagrams; B's MAC " << mac.toStdString();
    for (const auto& datagram : listener.received()) {
        EXPECT_EQ(datagram.data.toHex(), packet.toHex()) << "only magic packets for B";
    }
    const Json outgoing = newestHistory(*a);
    EXPECT_EQ(outgoing.value("action", std::string()), "wake") << outgoing.dump();
    EXPECT_EQ(outgoing.value("direction", std::string()), "outgoing") << outgoing.dump();

    // A second wake, then Quit: the exit after wakes is as clean as any other.
    ASSERT_TRUE(a->command(QStringLiteral("wake ") + fingerprintB, 20s)) << E2E_OUTPUT;
    EXPECT_TRUE(a->quitFromTray()) << "exit code " << a->exitCode() << "\n" << a->describe(400);
    const QStringList faults = memoryFaultLines(a->lines());
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString() << "\n" << a->describe(400);
}

TEST_F(PresenceE2eTest, BShutsDownCleanlyAndAListsItOffline) {
    ASSERT_TRUE(waitListed(*a, link->addressB(), 5s)) << E2E_OUTPUT;
    // A's start-up re-checks its paired devices once; B's server still answers while B leaves,
    // so a re-check sent in those moments would list B again. B leaves after it.
    ASSERT_GE(a->waitLineContaining(QStringLiteral("Post-frame start-up finished"), 0, 10s), 0) << E2E_OUTPUT;
    const int fromA = a->lineCount();
    ASSERT_TRUE(b->quitFromTray()) << E2E_OUTPUT;
    EXPECT_GE(b->waitLineContaining(QStringLiteral("Tavrimex app shutting down"), 0, 5s), 0) << E2E_OUTPUT;
    EXPECT_GE(b->waitLineContaining(QStringLiteral("[UDP] Exit announcement to"), 0, 5s), 0) << E2E_OUTPUT;
    EXPECT_GE(
        a->waitLineContaining(QStringLiteral("[UDP] Exit announcement from ") + link->addressB(), fromA, 5s),
        0)
        << E2E_OUTPUT;
    EXPECT_TRUE(waitNotListed(*a, link->addressB(), 5s)) << E2E_OUTPUT;
    // Still paired: offline is not forgotten.
    EXPECT_FALSE(favoriteOf(*a, fingerprintB).is_null());
}

} // namespace
