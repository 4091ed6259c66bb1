/*
 * Checks how candidate addresses are scored against the local ones, sorted by that score and
 * collected from a TXT value plus resolved host addresses. The expected numbers fix the order of
 * preference, so changing a score in the ranking code means changing them here.
 */
#include "network/mdns/candidate_ranking.h"

#include <gtest/gtest.h>

using namespace tavrimex;

namespace {
// The order matters: a match with the second address scores one point less than the same match
// with the first, as in 899 against 900.
const QStringList kLocal{QStringLiteral("192.168.1.20"), QStringLiteral("10.0.0.5")};
}

TEST(CandidateRankingTest, ScoresBySubnetNearness) {
    const QStringList candidates{QStringLiteral("10.0.7.9"), QStringLiteral("192.168.1.33"),
                                 QStringLiteral("169.254.3.4"), QStringLiteral("8.8.8.8")};
    std::vector<int> scores;
    for (const auto& c : candidates) {
        scores.push_back(scoreCandidateAddress(c, kLocal, std::nullopt));
    }
    EXPECT_EQ(scores, (std::vector<int>{699, 900, 100, 0}));
    EXPECT_EQ(rankCandidateAddresses(candidates, kLocal, std::nullopt),
              (QStringList{QStringLiteral("192.168.1.33"), QStringLiteral("10.0.7.9"),
                           QStringLiteral("169.254.3.4"), QStringLiteral("8.8.8.8")}));
    EXPECT_EQ(scoreCandidateAddress(QStringLiteral("10.0.0.9"), kLocal, std::nullopt), 899);
    EXPECT_EQ(scoreCandidateAddress(QStringLiteral("172.20.0.1"), kLocal, std::nullopt), 300);
}

TEST(CandidateRankingTest, KnownAddressWinsAndTiesKeepOrder) {
    EXPECT_EQ(scoreCandidateAddress(QStringLiteral("8.8.8.8"), kLocal, QStringLiteral("8.8.8.8")), 1000);
    EXPECT_EQ(
        rankCandidateAddresses(
            {QStringLiteral("192.168.1.33"), QStringLiteral("8.8.4.4"), QStringLiteral("8.8.8.8")}, kLocal,
            QStringLiteral("8.8.8.8")),
        (QStringList{QStringLiteral("8.8.8.8"), QStringLiteral("192.168.1.33"), QStringLiteral("8.8.4.4")}));
    // Both score the same, so the input order must survive although .1 is the smaller address.
    EXPECT_EQ(rankCandidateAddresses({QStringLiteral("172.20.0.2"), QStringLiteral("172.20.0.1")}, kLocal,
                                     std::nullopt),
              (QStringList{QStringLiteral("172.20.0.2"), QStringLiteral("172.20.0.1")}));
}

TEST(CandidateRankingTest, CollectsTxtPiecesThenHostAddressesOnce) {
    EXPECT_EQ(collectCandidateAddresses(QStringLiteral(" 10.0.0.9 , junk,192.168.1.33,fe80::1"),
                                        {QStringLiteral("192.168.1.33"), QStringLiteral("169.254.3.4")}),
              (QStringList{QStringLiteral("10.0.0.9"), QStringLiteral("192.168.1.33"),
                           QStringLiteral("169.254.3.4")}));
    EXPECT_TRUE(collectCandidateAddresses(std::nullopt, {QStringLiteral("fe80::1")}).isEmpty());
}
