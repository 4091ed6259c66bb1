#include "services_fixture.h"
#include "translations.h"

#include "network/presence/network_state_notifier.h"

#include "async_test.h"
#include "core/favorites/favorites_notifier.h"
#include "core/history/power_history_notifier.h"
#include "core/identity/security_context_notifier.h"
#include "core/network_log/network_log_notifier.h"
#include "core/persistence/settings_store.h"
#include "core/records/json_mapping.h"
#include "core/settings/settings_notifier.h"
#include "network/power/keep_awake_notifier.h"

#include <QHostAddress>

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace tavrimex::test;

namespace {

Json bodyOf(const std::optional<RawResponse>& response) {
    return json::parse(response->body);
}

bool networkLogHas(ProviderContainer& c, const QString& part) {
    for (const auto& entry : c.networkLog().state()) {
        if (entry.log.contains(part)) {
            return true;
        }
    }
    return false;
}

class RecordingUi : public UiPort {
public:
    void showAppWindow() override { ++shown; }
    void bringWindowForward() override { ++forward; }
    bool isMounted() const override { return false; }
    QCoro::Task<bool> confirm(ConfirmRequest) override { co_return false; }
    void showNotice(UiNotice) override {}
    int shown = 0;
    int forward = 0;
};

} // namespace

TEST(ServerInAppTest, AnswersInfoOverTlsWithTheStoredIdentityAndSettings) {
    ServicesHarness h;
    const auto response = h.send("GET", "/kestro/remote/info");
    ASSERT_TRUE(response);
    ASSERT_EQ(response->status, 200);
    const Json body = bodyOf(response);
    EXPECT_EQ(body.at("alias"), "desk");
    EXPECT_EQ(body.at("port"), h.port);
    EXPECT_EQ(body.at("deviceModel"), "Linux");
    EXPECT_EQ(json::toQString(body.at("fingerprint").get<std::string>()),
              h.container->securityContext().state().certificateHash);

    // The this-device view follows the running server and the local addresses.
    Device self = h.services->thisDevice();
    EXPECT_EQ(self.port, h.port);
    EXPECT_EQ(self.alias, QStringLiteral("desk"));
    EXPECT_EQ(self.ip, QStringLiteral("-"));
    runTask(h.services->networkState().refreshNetworkState());
    EXPECT_TRUE(h.services->networkState().state().initialized);
    const QStringList ips = h.services->localIps();
    EXPECT_EQ(h.services->thisDevice().ip, ips.isEmpty() ? QStringLiteral("-") : ips.first());
    runTask(h.services->stopServer());
    self = h.services->thisDevice();
    EXPECT_EQ(self.port, -1);
    EXPECT_EQ(self.alias, QStringLiteral("-"));
}

TEST(ServerInAppTest, PairedPeerGetsItsPowerActionsCarriedOutAndRecorded) {
    ServicesHarness h;
    // Without a registry a hello still refreshes favourites only; nothing is stored for an
    // unpaired peer.
    const auto hello = h.send("POST", "/kestro/remote/hello", registerBody(h.peer().fingerprint), &h.peer());
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->status, 200);
    EXPECT_TRUE(h.container->favorites().state().isEmpty());

    const QString pairId = h.pair();
    ASSERT_EQ(h.container->favorites().state().size(), 1);
    const FavoriteDevice stored = h.container->favorites().state().first();
    EXPECT_EQ(stored.fingerprint, h.peer().fingerprint);
    EXPECT_EQ(stored.id, pairId);
    EXPECT_EQ(stored.pairId, QStringLiteral("fedcba9876543210fedcba9876543210"));
    EXPECT_EQ(stored.alias, QStringLiteral("Laptop"));
    EXPECT_TRUE(networkLogHas(*h.container, QStringLiteral("[TCP] Approved pairing with Laptop")));

    // A later hello of the paired peer refreshes its favourite, registry or not.
    const auto moved =
        h.send("POST", "/kestro/remote/hello", registerBody(h.peer().fingerprint, 41290), &h.peer());
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->status, 200);
    runTask(h.container->favorites().drain());
    EXPECT_EQ(h.container->favorites().state().first().port, 41290);

    // A non-going-away action runs before the answer; the host saw the exact method.
    auto lock = h.send("POST", "/kestro/remote/power/lock", powerBody("lock", pairId), &h.peer());
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->status, 200);
    EXPECT_EQ(bodyOf(lock).at("performed"), true);
    ASSERT_EQ(h.host.count("lock"), 1);

    h.clock.step();
    auto displayOff =
        h.send("POST", "/kestro/remote/power/display-off", powerBody("displayOff", pairId), &h.peer());
    ASSERT_TRUE(displayOff);
    EXPECT_EQ(displayOff->status, 200);
    ASSERT_EQ(h.host.calls.back().method, "setDisplayOn");
    EXPECT_EQ(h.host.calls.back().arguments.asMap().at(0).second.asBool(), false);

    // A going-away action is answered first and carried out after the answer.
    h.clock.step();
    auto sleep = h.send("POST", "/kestro/remote/power/sleep", powerBody("sleep", pairId), &h.peer());
    ASSERT_TRUE(sleep);
    EXPECT_EQ(sleep->status, 200);
    EXPECT_EQ(bodyOf(sleep).at("accepted"), true);
    EXPECT_TRUE(runLoopUntil([&] { return h.host.count("sleep") == 1; }));
    runTask(h.container->history().drain());

    const auto& history = h.container->history().state();
    ASSERT_EQ(history.size(), 3);
    EXPECT_EQ(history[0].action, PowerAction::sleep);
    EXPECT_EQ(history[2].action, PowerAction::lock);
    for (const auto& entry : history) {
        EXPECT_EQ(entry.direction, PowerHistoryDirection::incoming);
        EXPECT_EQ(entry.result, PowerHistoryResult::performed);
        EXPECT_EQ(entry.alias, QStringLiteral("Laptop"));
        EXPECT_EQ(entry.fingerprint, h.peer().fingerprint);
        EXPECT_EQ(entry.ip, QStringLiteral("127.0.0.1"));
    }
    // The user was told, in words.
    ASSERT_TRUE(h.container->uiNotices().state());
    EXPECT_EQ(translateUiText(Translations(), h.container->uiNotices().state()->text()),
              QStringLiteral("Sleep command received from Laptop"));

    // The right pairing identifier under someone else's certificate does nothing.
    h.clock.step();
    auto intruder = h.send("POST", "/kestro/remote/power/lock", powerBody("lock", pairId), &h.intruder());
    ASSERT_TRUE(intruder);
    EXPECT_EQ(intruder->status, 401);
    EXPECT_EQ(h.host.count("lock"), 1);
}

TEST(ServerInAppTest, DeclinedPairingStoresNothing) {
    ServicesHarness h;
    TlsTestClient client(&h.peer());
    ASSERT_TRUE(client.connectTo(h.port));
    client.send(rawRequest("POST", "/kestro/remote/pair", pairBody(h.peer().fingerprint)));
    ASSERT_TRUE(
        runLoopUntil([&] { return h.services->server().serverState()->pairResponseHandler.has_value(); }));
    runTask(h.services->answerPendingPairing(false));
    const auto response = client.readResponse();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 403);
    EXPECT_TRUE(h.container->favorites().state().isEmpty());
}

TEST(ServerInAppTest, PeerKeepAwakeStaysReportedUntilTheHostLetsGo) {
    ServicesHarness h;
    const QString pairId = h.pair();
    const QByteArray status = "/kestro/remote/keep-awake?pairId=" + pairId.toUtf8();

    auto start =
        h.send("POST", "/kestro/remote/power/keep-awake", powerBody("keepAwake", pairId, 600), &h.peer());
    ASSERT_TRUE(start);
    ASSERT_EQ(start->status, 200);
    EXPECT_EQ(h.host.count("keepAwake"), 1);
    EXPECT_EQ(h.services->keepAwake().state().requester, QStringLiteral("Laptop"));
    auto active = h.send("GET", status, std::nullopt, &h.peer());
    ASSERT_TRUE(active);
    EXPECT_EQ(bodyOf(active).at("active"), true);
    EXPECT_EQ(bodyOf(active).at("endsAt"), h.now.addSecs(600).toMSecsSinceEpoch());

    // The host refuses to cancel: the peer hears of the failure and keep-awake stays on.
    h.host.failNext("cancelKeepAwake", 1, "SetThreadExecutionState failed: Windows error 5");
    h.clock.step();
    auto refused =
        h.send("POST", "/kestro/remote/power/keep-awake-stop", powerBody("keepAwakeStop", pairId), &h.peer());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 500);
    active = h.send("GET", status, std::nullopt, &h.peer());
    EXPECT_EQ(bodyOf(active).at("active"), true);
    EXPECT_EQ(h.services->keepAwake().state().cancelFailure,
              QStringLiteral("SetThreadExecutionState failed: Windows error 5"));

    // The next stop tries again and succeeds.
    h.clock.step();
    auto stopped =
        h.send("POST", "/kestro/remote/power/keep-awake-stop", powerBody("keepAwakeStop", pairId), &h.peer());
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->status, 200);
    EXPECT_EQ(h.host.count("cancelKeepAwake"), 3) << "one before the start, the refused one, the retry";
    active = h.send("GET", status, std::nullopt, &h.peer());
    EXPECT_EQ(bodyOf(active).at("active"), false);

    // An expiry timer left running would reach the host once more by itself (600 ms here).
    runLoopFor(std::chrono::milliseconds(700));
    EXPECT_EQ(h.host.count("cancelKeepAwake"), 3) << "no expiry timer left behind";
    runTask(h.container->history().drain());
    const auto& history = h.container->history().state();
    ASSERT_EQ(history.size(), 3);
    EXPECT_EQ(history[0].action, PowerAction::keepAwakeStop);
    EXPECT_EQ(history[0].result, PowerHistoryResult::performed);
    EXPECT_EQ(history[1].action, PowerAction::keepAwakeStop);
    EXPECT_EQ(history[1].result, PowerHistoryResult::failed);
    EXPECT_EQ(history[1].reason, QStringLiteral("server-error"));
    EXPECT_EQ(history[2].action, PowerAction::keepAwake);
    EXPECT_EQ(history[2].seconds, 600);
}

TEST(ServerInAppTest, ShowRouteUsesTheShowTokenSetting) {
    RecordingUi ui;
    ServicesHarness h(true, QStringLiteral("desk"), &ui);
    EXPECT_EQ(h.container->settings().state().showToken, QStringLiteral("com.kestro.tavrimex.app"));
    auto shown = h.send("POST", "/kestro/remote/show?token=com.kestro.tavrimex.app");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->status, 200);
    EXPECT_EQ(ui.shown, 1);

    runTask(h.container->settings().setShowToken(QStringLiteral("local.secret.token")));
    auto old = h.send("POST", "/kestro/remote/show?token=com.kestro.tavrimex.app");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->status, 403);
    auto fresh = h.send("POST", "/kestro/remote/show?token=local.secret.token");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->status, 200);
    EXPECT_EQ(ui.shown, 2);
}

TEST(ServerInAppTest, ApprovalThatArrivesAfterTheRequestEndedStoresNothing) {
    ServicesHarness h;
    TlsTestClient client(&h.peer());
    ASSERT_TRUE(client.connectTo(h.port));
    client.send(rawRequest("POST", "/kestro/remote/pair", pairBody(h.peer().fingerprint)));
    ASSERT_TRUE(
        runLoopUntil([&] { return h.services->server().serverState()->pairResponseHandler.has_value(); }));
    const PairingDecision decision = *h.services->server().serverState()->pairResponseHandler;

    // The approval starts writing the favourite; the request ends (its time is up) before
    // the write completes.
    auto approval = h.services->answerPendingPairing(true);
    ASSERT_FALSE(approval.isReady()) << "the store write completes later";
    PairingDecision(decision).close();
    runTask(std::move(approval));

    const auto response = client.readResponse();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 403);
    runTask(h.container->favorites().drain());
    EXPECT_TRUE(h.container->favorites().state().isEmpty());
}

// A host without the action's method is answered 501 through the real executor and channel:
// the executor itself reports the action as unsupported, nothing between it and the route.
TEST(ServerInAppTest, ActionTheHostLacksIsUnsupported) {
    ServicesHarness h;
    const QString pairId = h.pair();
    h.host.missing.insert("lock");
    const auto response = h.send("POST", "/kestro/remote/power/lock", powerBody("lock", pairId), &h.peer());
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 501);
    runTask(h.container->history().drain());
    ASSERT_FALSE(h.container->history().state().isEmpty());
    EXPECT_EQ(h.container->history().state().front().result, PowerHistoryResult::failed);
    EXPECT_EQ(h.container->history().state().front().reason, QStringLiteral("unsupported"));
    EXPECT_TRUE(networkLogHas(*h.container, QStringLiteral("[POWER] Unsupported lock from Laptop")));
}

// The keep-awake stop before a going-away action reads the peer's address and name after
// the host answered, so they are the coroutine's own copies (regression: reference
// parameters dangled once the request's temporaries were gone).
TEST(ServerInAppTest, FailedKeepAwakeStopBeforeSleepIsRecordedWithThePeersAddressAndName) {
    ServicesHarness h;
    const QString pairId = h.pair();
    auto start =
        h.send("POST", "/kestro/remote/power/keep-awake", powerBody("keepAwake", pairId, 600), &h.peer());
    ASSERT_TRUE(start);
    ASSERT_EQ(start->status, 200);

    h.host.failNext("cancelKeepAwake", 1, "SetThreadExecutionState failed: Windows error 5");
    h.clock.step();
    auto sleep = h.send("POST", "/kestro/remote/power/sleep", powerBody("sleep", pairId), &h.peer());
    ASSERT_TRUE(sleep);
    EXPECT_EQ(sleep->status, 500);
    EXPECT_EQ(h.host.count("sleep"), 0);
    EXPECT_TRUE(networkLogHas(*h.container,
                              QStringLiteral("[POWER] Failed to stop keep awake before sleep from Laptop")));

    runTask(h.container->history().drain());
    const auto& history = h.container->history().state();
    ASSERT_FALSE(history.isEmpty());
    EXPECT_EQ(history[0].action, PowerAction::sleep);
    EXPECT_EQ(history[0].result, PowerHistoryResult::failed);
    EXPECT_EQ(history[0].ip, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(history[0].alias, QStringLiteral("Laptop"));
}

// Pins: every refused power request rewrote and synced the whole store before its answer, so
// whoever reached the port (a malformed body needs no pairing) decided how often the disk was
// written: one write per refusal, here sixteen. Refusals that arrive together now share a
// write, and every answered one is in the file.
TEST(ServerInAppTest, RefusalsThatArriveTogetherShareAStoreWriteAndAllAreKept) {
    ServicesHarness h;
    runTask(h.container->settings().setHistoryDepth(1000));
    SettingsStore& store = h.container->persistence().store();
    runTask(store.flush());
    const int writesBefore = store.fileWriteCount();

    constexpr int kSenders = 16; // four addresses, within the server's share per address
    std::vector<std::unique_ptr<TlsTestClient>> senders;
    for (int i = 0; i < kSenders; ++i) {
        auto client = std::make_unique<TlsTestClient>();
        ASSERT_TRUE(client->connectTo(h.port, std::chrono::seconds(5),
                                      QHostAddress(QStringLiteral("127.0.0.%1").arg(1 + i % 4))));
        senders.push_back(std::move(client));
    }
    for (auto& client : senders) {
        client->send(rawRequest("POST", "/kestro/remote/power/lock", QByteArray("not json")));
    }
    for (auto& client : senders) {
        const auto response = client->readResponse();
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, 400);
    }
    EXPECT_LE(store.fileWriteCount() - writesBefore, 2);

    // The file itself, read afresh, holds an entry for every answer sent.
    SettingsStore reread(h.dir.appDataPath());
    const QStringList stored = reread.getStringList(QStringLiteral("history")).value_or(QStringList{});
    EXPECT_EQ(stored.filter(QStringLiteral("\"reason\":\"malformed\"")).size(), kSenders);
}
