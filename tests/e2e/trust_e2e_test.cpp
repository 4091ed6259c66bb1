// Refusals between two installations: a command the receiver does not permit, a sender the
// receiver no longer knows, and an impostor with another certificate on either side.
#include "e2e_fixture.h"
#include "peer_stand_ins.h"

#include "async_test.h"
#include "test_certificate.h"

#include <QDateTime>

using namespace tavrimex::e2e;

namespace {

using TrustE2eTest = PairedInstallationsTest;

// Every action but lock (and wake, which never goes through the server).
constexpr int kAllButLock = 0x3FE & ~(1 << 2);

TEST_F(TrustE2eTest, RefusedForAMissingPermissionAndForAnUnpairedSender) {
    ASSERT_TRUE(b->command(QStringLiteral("allow %1 %2").arg(fingerprintA).arg(kAllButLock))) << E2E_OUTPUT;
    int fromB = b->lineCount();
    const ControlReply refused = a->command(QStringLiteral("power lock ") + fingerprintB, 20s);
    ASSERT_TRUE(refused.arrived) << E2E_OUTPUT;
    EXPECT_FALSE(refused.ok) << refused.payload.dump();
    EXPECT_GE(
        b->waitLineContaining(QStringLiteral("Rejected /POWER:lock from Alpha: no permission"), fromB, 5s), 0)
        << E2E_OUTPUT;
    EXPECT_TRUE(b->hostCalls(fromB).isEmpty()) << E2E_OUTPUT;
    const Json incoming = newestHistory(*b);
    EXPECT_EQ(incoming.value("result", std::string()), "ignored") << incoming.dump();
    EXPECT_EQ(incoming.value("statusCode", 0), 403) << incoming.dump();
    const Json outgoing = newestHistory(*a);
    EXPECT_EQ(outgoing.value("result", std::string()), "failed") << outgoing.dump();
    EXPECT_EQ(outgoing.value("statusCode", 0), 403) << outgoing.dump();
    // What is still allowed still works.
    tavrimex::test::runLoopFor(1100ms);
    ASSERT_TRUE(a->command(QStringLiteral("power display-off ") + fingerprintB, 20s)) << E2E_OUTPUT;

    // B forgets A: A's next command meets an unpaired sender's refusal.
    ASSERT_TRUE(b->command(QStringLiteral("forget ") + fingerprintA)) << E2E_OUTPUT;
    tavrimex::test::runLoopFor(1100ms);
    fromB = b->lineCount();
    const ControlReply unpaired = a->command(QStringLiteral("power display-on ") + fingerprintB, 20s);
    ASSERT_TRUE(unpaired.arrived) << E2E_OUTPUT;
    EXPECT_FALSE(unpaired.ok) << unpaired.payload.dump();
    EXPECT_TRUE(unpaired.error.contains(QStringLiteral("unpaired"), Qt::CaseInsensitive))
        << unpaired.error.toStdString();
    EXPECT_TRUE(b->hostCalls(fromB).isEmpty()) << E2E_OUTPUT;
}

TEST_F(TrustE2eTest, AnImpostorWithAnotherCertificateIsRefusedByBothSides) {
    const auto& impostor = tavrimex::test::testCertificate(QStringLiteral("impostor"));
    const Json atA = favoriteOf(*a, fingerprintB);
    const QByteArray pairId = QByteArray::fromStdString(atA.value("pairId", std::string()));
    ASSERT_EQ(pairId.size(), 32);

    // As a sender: the impostor knows A's pairing identifier for B (the worst case) but not
    // A's key; B refuses it and its host is not called.
    const int fromB = b->lineCount();
    const QByteArray body = QByteArray(R"({"pairId":")") + pairId + R"(","action":"lock","ts":)" +
                            QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + R"(,"confirmed":true})";
    const RawAnswer asSender = requestAs(link->nameA(), impostor, link->addressB(), 41285, "POST",
                                         "/kestro/remote/power/lock", body, 10s);
    EXPECT_TRUE(asSender.handshake);
    EXPECT_EQ(asSender.status, 401) << asSender.head.toStdString() << asSender.body.toStdString();
    tavrimex::test::runLoopFor(300ms);
    EXPECT_TRUE(b->hostCalls(fromB).isEmpty()) << E2E_OUTPUT;
    // The status routes refuse it too.
    const RawAnswer query = requestAs(link->nameA(), impostor, link->addressB(), 41285, "GET",
                                      "/kestro/remote/display?pairId=" + pairId, {}, 10s);
    EXPECT_EQ(query.status, 401) << query.head.toStdString();

    // As a receiver: B goes away and the impostor takes its address and port; A refuses its
    // certificate and sends it nothing.
    ASSERT_TRUE(b->quitFromTray()) << E2E_OUTPUT;
    ImpostorServer server(link->nameB(), link->addressB(), 41285, impostor);
    ASSERT_TRUE(server.listening());
    const ControlReply toImpostor = a->command(QStringLiteral("power lock ") + fingerprintB, 30s);
    ASSERT_TRUE(toImpostor.arrived) << E2E_OUTPUT;
    EXPECT_FALSE(toImpostor.ok) << toImpostor.payload.dump();
    EXPECT_TRUE(toImpostor.error.contains(QStringLiteral("certificate"))) << toImpostor.error.toStdString();
    EXPECT_GE(server.connections(), 1) << "A did reach the impostor's address";
    EXPECT_FALSE(server.received().contains(pairId)) << "A gave its pairing identifier away";
    EXPECT_FALSE(server.received().contains("/kestro/")) << "A sent a request to the impostor";
    const Json outgoing = newestHistory(*a);
    EXPECT_EQ(outgoing.value("result", std::string()), "failed") << outgoing.dump();
}

} // namespace
