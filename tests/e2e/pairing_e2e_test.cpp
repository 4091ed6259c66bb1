// Pairing over real TLS between two installations: declined, then approved.
#include "e2e_fixture.h"

#include "async_test.h"

using namespace tavrimex::e2e;

namespace {

class PairingE2eTest : public TwoInstallationsTest {};

TEST_F(PairingE2eTest, DeclinedStoresNothingThenApprovedStoresBothSides) {
    startBoth(multicastAndMdns(), multicastAndMdns());
    ASSERT_TRUE(waitListed(*a, link->addressB(), 20s)) << E2E_OUTPUT;

    // Declined: A's attempt fails and neither side keeps the other.
    int fromB = b->lineCount();
    int fromA = a->lineCount();
    a->send(QStringLiteral("pair ") + link->addressB());
    const std::optional<Json> request = b->waitEvent(QStringLiteral("pairing-request"), fromB, 15s);
    ASSERT_TRUE(request) << E2E_OUTPUT;
    EXPECT_EQ(request->value("fingerprint", std::string()), fingerprintA.toStdString());
    EXPECT_EQ(request->value("alias", std::string()), "Alpha");
    ASSERT_TRUE(b->command(QStringLiteral("pair-answer no"))) << E2E_OUTPUT;
    const ControlReply declined = a->waitReply(QStringLiteral("pair"), fromA, 15s);
    ASSERT_TRUE(declined) << declined.error.toStdString() << E2E_OUTPUT;
    EXPECT_EQ(declined.payload.value("result", std::string()), "failed");
    EXPECT_TRUE(favoriteOf(*a, fingerprintB).is_null()) << E2E_OUTPUT;
    EXPECT_TRUE(favoriteOf(*b, fingerprintA).is_null()) << E2E_OUTPUT;
    EXPECT_GE(b->waitLineContaining(QStringLiteral("Declined pairing with Alpha"), 0, 5s), 0) << E2E_OUTPUT;

    // After a refusal B makes the same peer wait 15 s (kPairingRetryBackoff) before it may ask again.
    tavrimex::test::runLoopFor(16s);

    // Approved: both sides store the other, each with the identifier the other expects, and
    // the stores on disk hold it too.
    pairAWithB();
    const Json storedA = a->storedSettings();
    ASSERT_TRUE(storedA.is_object());
    EXPECT_NE(storedA.dump().find(fingerprintB.toStdString()), std::string::npos) << "A's store keeps B";
    EXPECT_NE(b->storedSettings().dump().find(fingerprintA.toStdString()), std::string::npos)
        << "B's store keeps A";
}

} // namespace
