// Pairing against a real peer server: approval with crossed identifiers, refusals, and
// the cases where nothing may be sent.
#include "commands_fixture.h"

#include "async_test.h"
#include "core/favorites/favorites_notifier.h"

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace tavrimex::test;

namespace {

// Starts with a peer that knows no favourites, so an entry for this installation can come only
// from the pairing under test. What the user would see is read from the fake screens, and what
// reached the peer from the peer's own log.
class PairingTest : public SettingsDirTest {
protected:
    PairingTest() { peer.env.favorites.clear(); }

    // Looks in the peer's own log, so a request the local side only tried to send does not count.
    bool peerReceivedPair() const {
        for (const QString& line : peer.env.networkLog) {
            if (line.startsWith(QStringLiteral("[TCP] Received /PAIR"))) {
                return true;
            }
        }
        return false;
    }
    std::vector<QString> toastKeys() const {
        std::vector<QString> keys;
        for (const auto& t : local.ui.toasts) {
            keys.push_back(t.key);
        }
        return keys;
    }

    PeerInstallation peer;
    LocalInstallation local{settingsDir};
};

} // namespace

TEST_F(PairingTest, ApprovedPairingStoresTheCrossedIdentifiers) {
    EXPECT_EQ(runTask(pairAfterConfirmation(*local.commands, local.ui, peer.device())),
              PairingResult::paired);
    EXPECT_EQ(local.ui.confirmations, QStringList{QStringLiteral("Desk")});

    ASSERT_EQ(peer.env.pairingCandidates.size(), 1u);
    const FavoriteDevice& atPeer = peer.env.pairingCandidates[0];
    const auto atLocal = local.favoriteOf(peer);
    ASSERT_TRUE(atLocal);
    // Each side keeps its own id for the other and the other's id as pairId.
    EXPECT_EQ(atPeer.pairId, atLocal->id);
    EXPECT_EQ(atLocal->pairId, atPeer.id);
    EXPECT_TRUE(isValidPairId(atLocal->id));
    EXPECT_EQ(atPeer.fingerprint, local.container->securityContext().state().certificateHash);
    EXPECT_EQ(atPeer.port, 45555) << "the running server's port";
    EXPECT_EQ(atPeer.alias, QStringLiteral("Laptop"));
    EXPECT_EQ(atPeer.macAddresses, (QStringList{QStringLiteral("11:22:33:44:55:66")}));
    // The stored address is in upper case while device() lists it in lower case, so it is not
    // simply copied from what discovery gave.
    EXPECT_EQ(atLocal->macAddresses, (QStringList{QStringLiteral("AA:BB:CC:DD:EE:FF")}));
    EXPECT_EQ(toastKeys(), (std::vector<QString>{QStringLiteral("powerActions.pairingRequestSent"),
                                                 QStringLiteral("powerActions.pairedWith")}));
    EXPECT_TRUE(local.logContains(QStringLiteral("[TCP] Sending /PAIR to Desk, 127.0.0.1")));
    EXPECT_TRUE(local.logContains(QStringLiteral("[TCP] Pairing response from Desk: 200")));
    EXPECT_TRUE(local.logContains(
        QStringLiteral("[TCP] Pairing Wake-on-LAN from Desk: enabled, MAC AA:BB:CC:DD:EE:FF")));

    // The identifiers work: a command with the stored pairId is accepted by the peer.
    EXPECT_EQ(runTask(local.commands->sendPowerCommand(PowerAction::lock, peer.device())),
              PowerCommandResult::sent);
    EXPECT_TRUE(peer.env.events.contains(QStringLiteral("host lock")));
}

TEST_F(PairingTest, PeerWithoutWakeOnLanLeavesNoMacAddresses) {
    peer.env.settings.allowWakeOnLan = false;
    // Stores the peer with the MAC address from device(), so that the pairing has something to
    // remove.
    local.pairWith(peer, QString());
    ASSERT_TRUE(local.favoriteOf(peer)->macAddresses) << "known before";
    // Called directly, past the confirmation that pairAfterConfirmation() puts in front of it.
    EXPECT_EQ(runTask(local.commands->pairWithDevice(peer.device())), PairingResult::paired);
    EXPECT_TRUE(local.ui.confirmations.isEmpty()) << "the controller itself never asks";
    EXPECT_FALSE(local.favoriteOf(peer)->macAddresses);
    EXPECT_EQ(local.container->favorites().state().size(), 1) << "replaced in place";
}

TEST_F(PairingTest, DeclinedPairingSavesNothing) {
    peer.env.pairingAnswer = false;
    EXPECT_EQ(runTask(pairAfterConfirmation(*local.commands, local.ui, peer.device())),
              PairingResult::failed);
    EXPECT_FALSE(local.favoriteOf(peer));
    // Only the last notice is checked; earlier ones, such as the one for the request sent, may
    // precede it.
    EXPECT_EQ(toastKeys().back(), QStringLiteral("notifications.pairingDeclined"));
    EXPECT_TRUE(local.logContains(
        QStringLiteral("[TCP] Error while pairing with Desk: [403] Pairing request declined")));
}

TEST_F(PairingTest, DismissedSheetSendsNothing) {
    local.ui.confirmAnswer = false;
    EXPECT_EQ(runTask(pairAfterConfirmation(*local.commands, local.ui, peer.device())),
              PairingResult::cancelled);
    // The result alone would not show that the request stayed here, so the peer's log is asked as
    // well.
    EXPECT_FALSE(peerReceivedPair());
    EXPECT_TRUE(local.ui.toasts.empty());
}

// With the server stopped the request would carry port -1 and alias "-".
TEST_F(PairingTest, RefusedWhileOwnServerIsStopped) {
    // Makes the fake report no running server; the port and alias of that server are what a peer
    // stores for this side when it approves.
    local.server.running.reset();
    EXPECT_EQ(runTask(pairAfterConfirmation(*local.commands, local.ui, peer.device())),
              PairingResult::ownServerStopped);
    EXPECT_FALSE(peerReceivedPair());
    EXPECT_FALSE(local.favoriteOf(peer));
    EXPECT_EQ(toastKeys(), std::vector<QString>{QStringLiteral("serverFailureDialog.message")});
}

TEST_F(PairingTest, AnotherCertificateIsRefusedAndNothingSaved) {
    Device impostor = peer.device();
    // Address and port stay the peer's, so a real server is reached, but it presents a certificate
    // other than the pinned one.
    impostor.fingerprint = intruderCertificate().fingerprint;
    EXPECT_EQ(runTask(pairAfterConfirmation(*local.commands, local.ui, impostor)), PairingResult::failed);
    EXPECT_FALSE(peerReceivedPair()) << "refused in the handshake, before the body left";
    EXPECT_TRUE(local.container->favorites().state().isEmpty());
    EXPECT_TRUE(local.ui.toasts.back().error);
}

TEST_F(PairingTest, UnreachablePeerIsReportedOffline) {
    Device gone = peer.device();
    // Nothing listens on this port, so the pairing request cannot connect. The probe made by
    // FakeNearby goes to the same port and is recorded as silent.
    gone.port = ServerHarness::freePort();
    EXPECT_EQ(runTask(pairAfterConfirmation(*local.commands, local.ui, gone)), PairingResult::failed);
    EXPECT_EQ(toastKeys().back(), QStringLiteral("notifications.deviceOffline"));
    // Pins: the silent peer was only probed, so the registry went on listing it.
    EXPECT_EQ(local.nearby.rechecked, QStringList{QStringLiteral("127.0.0.1 silent")});
}

// The peer's user never answers and the page stays open: the request ends at its limit
// instead of waiting forever.
TEST(PairingLimitTest, UnansweredPairingEndsAtItsLimit) {
    TempSettingsDir dir;
    // The peer's decision window of 3000 ms is ten times the client's limit of 300 ms set below,
    // so the client's limit is what ends the request. The rest of the window, under three seconds,
    // fits in the 5 seconds allowed at the end of the test.
    PeerInstallation peer(QStringLiteral("server"), std::chrono::milliseconds(3000));
    peer.env.favorites.clear();
    // Without a value, onServerState() records the candidate but schedules no answer.
    peer.env.pairingAnswer.reset();
    ApiClientOptions options = LocalInstallation::fastOptions();
    options.pairingAnswerLimit = std::chrono::milliseconds(300);
    LocalInstallation local(dir, options);
    EXPECT_EQ(runTask(pairAfterConfirmation(*local.commands, local.ui, peer.device())),
              PairingResult::failed);
    EXPECT_FALSE(local.favoriteOf(peer));
    EXPECT_TRUE(local.logContains(QStringLiteral("[TCP] Error while pairing with Desk: ")));
    // The default, unlike the limits set for the tests, has to exceed 300 seconds, which is five
    // minutes.
    EXPECT_TRUE(ApiClientOptions{}.pairingAnswerLimit > std::chrono::seconds(300));
    // Let the peer's decision window run out before it is torn down.
    runLoopUntil([&] { return !peer.notifier->serverState()->pairResponseHandler; }, std::chrono::seconds(5));
}
