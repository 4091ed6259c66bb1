/*
 * Follows a pairing request from the server's published state to the answer sent back. The fixture
 * publishes a state with a candidate and a decision, a page is built on it, and the tests run its
 * edit, approve, decline and dismiss flows before reading what reached the network ports. A page
 * delivers at most one answer, and an approval that fails to store does not count as one. A page
 * also belongs to the request it was built for, even when the same peer asks again, so a state has
 * to be published before makePage is called.
 */
#include "async_test.h"
#include "devices_test_support.h"
#include "network/server/server_state.h"
#include "ui/devices/pairing_request_view_model.h"

#include <QCoroTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace tavrimex::test;

namespace {

// The server's published state, set by the test as the server notifier would.
class TestServerState : public ServerStateValue {
public:
    TestServerState() : ServerStateValue(std::nullopt) {}
    using ServerStateValue::publish;
};

class PairingRequestTest : public DevicesFixture {
protected:
    PairingRequestTest() {
        candidate = favoriteOf(QStringLiteral("Laptop"), DeviceType::windows,
                               QStringLiteral("ab12cd34ef567890aa55bb66cc77dd88"));
        candidate.ip = QStringLiteral("192.0.2.44");
        waitFor(candidate);
    }

    // Replaces whatever was published with a new request. The state and the test's own field
    // receive the same new decision, even when the fingerprint repeats an earlier one.
    void waitFor(const FavoriteDevice& who) {
        ServerState s;
        s.alias = QStringLiteral("Here");
        s.port = 41285;
        s.pairFingerprint = who.fingerprint;
        s.pairCandidate = who;
        s.pairResponseHandler = decision = PairingDecision();
        server.publish(s);
    }
    // Clears the three pairing fields in a copy of the current state and keeps alias and port, so
    // only the request ends. It dereferences the state, so one must have been published; the
    // fixture's constructor sees to that.
    void endRequest() {
        ServerState s = *server.state();
        s.pairFingerprint.reset();
        s.pairCandidate.reset();
        s.pairResponseHandler.reset();
        server.publish(s);
    }
    // Pages made here share the server state and the logs of dialogs and network, so counts add up
    // across the pages of one test.
    std::unique_ptr<PairingRequestViewModel> makePage() {
        return std::make_unique<PairingRequestViewModel>(server, dialogs.ports(), network.ports(), texts());
    }

    TestServerState server;
    PairingDecision decision;
    FavoriteDevice candidate;
};

} // namespace

TEST_F(PairingRequestTest, ShowsTheCandidateSafely) {
    auto page = makePage();
    EXPECT_EQ(page->displayName(), "Laptop");
    EXPECT_EQ(page->address(), "192.0.2.44");
    // The candidate's fingerprint has 32 hex digits: the first 16 appear in groups of four and the
    // ellipsis stands for the rest. The six digits below fit, so they get none.
    EXPECT_EQ(page->fingerprint(), "ab12 cd34 ef56 7890 \u2026");
    EXPECT_EQ(page->initialFocus(), PairingRequestViewModel::FocusTarget::none)
        << "a stray Enter must not approve";
    EXPECT_TRUE(page->waiting());

    EXPECT_EQ(shortFingerprint(QStringLiteral("AB12cd")), "ab12 cd");
    // The b of each tag is itself a hex digit and stays, while the brackets, the slash and the z's
    // go: b, b, 1, 2.
    EXPECT_EQ(shortFingerprint(QStringLiteral("<b>zz</b>12")), "bb12") << "only hex digits";

    struct Case {
        int height;
        bool compact;
    };
    // The layout switches between 605 and 606, so both sides of that edge are checked.
    for (const Case c : {Case{600, true}, Case{605, true}, Case{606, false}, Case{620, false}}) {
        page->setAvailableHeight(c.height);
        EXPECT_EQ(page->compact(), c.compact) << c.height;
    }
}

TEST_F(PairingRequestTest, ApproveStoresTheAdvancedEditAndAnswersOnce) {
    auto page = makePage();
    FavoriteDevice edited = candidate;
    edited.editedAlias = QStringLiteral("Work laptop");
    edited.allowedPowerActions = 254;
    edited.hideDevice = true;
    edited.ip = QStringLiteral("10.6.6.6"); // the dialog cannot move the device
    // Scripts what the permissions dialog hands back. The page takes the name, the mask and the
    // hidden flag from it but keeps its own address.
    dialogs.allowedActionsAnswers = {edited};
    runTask(page->editPermissionsFlow());
    EXPECT_EQ(page->displayName(), "Work laptop");
    EXPECT_EQ(page->address(), "192.0.2.44");

    QSignalSpy closed(page.get(), &PairingRequestViewModel::closeRequested);
    runTask(page->approveFlow());
    // An entry in answers pairs the approval flag with the device sent along.
    ASSERT_EQ(network.answers.size(), 1u);
    EXPECT_TRUE(network.answers[0].first);
    const FavoriteDevice& sent = network.answers[0].second;
    EXPECT_EQ(sent.editedAlias, "Work laptop");
    EXPECT_EQ(sent.allowedPowerActions, 254);
    EXPECT_TRUE(sent.hideDevice);
    EXPECT_EQ(sent.ip, "192.0.2.44");
    EXPECT_EQ(sent.id, candidate.id);
    EXPECT_EQ(closed.size(), 1);
    EXPECT_EQ(dialogs.infoToasts, (QStringList{"Paired with Work laptop"}));

    // The page's removal runs dismiss too: no second answer.
    runTask(page->dismissFlow());
    runTask(page->approveFlow());
    EXPECT_EQ(network.answers.size(), 1u);
}

TEST_F(PairingRequestTest, DeclineAndDismissAnswerFalseExactlyOnce) {
    {
        auto page = makePage();
        runTask(page->declineFlow());
        runTask(page->dismissFlow());
        runTask(page->declineFlow());
    }
    {
        auto page = makePage();
        // The dialog returns the candidate unchanged. Going through it is not an answer, so the
        // first dismissal after it still has to send one.
        dialogs.allowedActionsAnswers = {candidate};
        runTask(page->editPermissionsFlow());
        runTask(page->dismissFlow()); // Escape or the back control
        runTask(page->dismissFlow());
    }
    // One refusal for each page: the first from declining, the second from dismissing. Later calls
    // on the same page add nothing.
    EXPECT_EQ(network.calls, (QStringList{"answer 0", "answer 0"}));
}

// Fault pinned: a failed store answered the request anyway and closed the page silently.
TEST_F(PairingRequestTest, AFailedStoreKeepsThePageOpenWithTheError) {
    auto page = makePage();
    QSignalSpy closed(page.get(), &PairingRequestViewModel::closeRequested);
    network.answerFails = true;
    runTask(page->approveFlow());
    EXPECT_EQ(closed.size(), 0);
    // This has to stay false after a failure, or the decline below would be swallowed as a second
    // answer.
    EXPECT_FALSE(page->answered());
    EXPECT_TRUE(page->errorText().contains("disk full")) << page->errorText().toStdString();
    EXPECT_TRUE(dialogs.infoToasts.isEmpty());
    // The user can still decline.
    runTask(page->declineFlow());
    EXPECT_EQ(closed.size(), 1);
    ASSERT_EQ(network.answers.size(), 1u);
    EXPECT_FALSE(network.answers[0].first);
}

TEST_F(PairingRequestTest, AnExpiredRequestStoresNothing) {
    auto page = makePage();
    QSignalSpy waiting(page.get(), &PairingRequestViewModel::waitingChanged);
    EXPECT_TRUE(page->statusText().isEmpty());
    endRequest(); // its 300 s ran out
    EXPECT_FALSE(page->waiting());
    EXPECT_EQ(waiting.size(), 1);
    // Said at once, so a person learns it before pressing Approve.
    EXPECT_EQ(page->statusText(), "This pairing request has expired.");
    // The page already knows that the request is over, so the approval stops before it reaches the
    // network port.
    runTask(page->approveFlow());
    EXPECT_TRUE(network.calls.isEmpty()) << "nothing stored, nothing answered";
    EXPECT_EQ(page->errorText(), "This pairing request has expired.");

    // A new request of the same peer is not this page's.
    FavoriteDevice again = candidate;
    // Only the id differs; the fingerprint is the same, so a page that compared fingerprints alone
    // would wake up again.
    again.id = QStringLiteral("id-new");
    waitFor(again);
    EXPECT_FALSE(page->waiting());

    // Ended while the approval was on its way: the answer reports it.
    auto fresh = makePage();
    // This page was built on the request just published and sees it waiting, so the approval does
    // reach the port and learns there that the request is gone.
    network.answerResult = PairingAnswerResult::notWaiting;
    runTask(fresh->approveFlow());
    EXPECT_EQ(fresh->errorText(), "This pairing request has expired.");
    EXPECT_TRUE(dialogs.infoToasts.isEmpty());
}

// Fault pinned: a page closed while its approval failed to store left the peer waiting.
TEST_F(PairingRequestTest, ClosedDuringAFailingApprovalDeclines) {
    QStringList answers;
    DevicesNetworkPorts ports = network.ports();
    ports.answerPairing = [&answers](bool approve, FavoriteDevice) -> QCoro::Task<PairingAnswerResult> {
        // Written before the sleep on purpose: a coroutine lambda keeps its parameters across a
        // suspension but not its captures, and destroying the page may take its copy of the port
        // along.
        answers << (approve ? QStringLiteral("approve") : QStringLiteral("decline"));
        if (approve) {
            // The pause leaves a window in which the page can be dismissed or destroyed while the
            // approval is still running.
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
            throw std::runtime_error("disk full");
        }
        co_return PairingAnswerResult::answered;
    };
    for (const bool destroyed : {false, true}) {
        answers.clear();
        auto page = std::make_unique<PairingRequestViewModel>(server, dialogs.ports(), ports, texts());
        auto approval = page->approveFlow();
        // The dismissal sends nothing now, but it must be remembered: when the approval fails
        // later, the decline has to follow.
        runTask(page->dismissFlow());
        EXPECT_EQ(answers, (QStringList{"approve"})) << "closing leaves the running approval alone";
        if (destroyed) {
            // With the page gone, the running flow must send that decline without touching the
            // page.
            page.reset();
        }
        runTask(std::move(approval));
        EXPECT_EQ(answers, (QStringList{"approve", "decline"})) << destroyed;
    }
}
