/*
 * Checks which certificate fingerprints are accepted for a host and port, and what is remembered
 * of them. A check against the pins also records the fingerprint as the one observed at that
 * endpoint, and a later comparison with a fingerprint from an answer reads that record. Pins run
 * out by the fixture's clock, which the tests move by hand, so no test waits. Mismatches go to a
 * list of log lines instead of a real log.
 */
#include "network/client/peer_certificate_registry.h"

#include <gtest/gtest.h>

using namespace tavrimex;

namespace {

// Written in lower case, so a test that passes toUpper() shows that letter case does not count.
const QString kA = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
const QString kB = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
const QString kC = QStringLiteral("cccccccccccccccccccccccccccccccccccccccc");

class RegistryTest : public ::testing::Test {
protected:
    // A fixed start; a test adds seconds to it to let pins expire.
    QDateTime now = QDateTime(QDate(2025, 3, 14), QTime(8, 0), Qt::UTC);
    QStringList log;
    // Both functions reach back into the fixture at each call, so a changed "now" is seen at once.
    // The members they use stand above this one and are therefore built first and destroyed last.
    PeerCertificateRegistry registry{[this] { return now; }, [this](const QString& line) { log << line; }};
};

TEST_F(RegistryTest, WithoutPinsAnyFingerprintIsAcceptedAndObserved) {
    EXPECT_TRUE(registry.checkPinnedFingerprint(kA, QStringLiteral("192.168.1.20"), 41285));
    EXPECT_EQ(registry.observedFingerprint(QStringLiteral("192.168.1.20"), 41285), kA);
    // Observations are kept per port, so the neighbouring port has none.
    EXPECT_FALSE(registry.observedFingerprint(QStringLiteral("192.168.1.20"), 41286).has_value());
}

TEST_F(RegistryTest, LivePinsDecideAndARefusedFingerprintIsStillObserved) {
    registry.pinTlsFingerprint(kA, QStringLiteral("10.0.0.5"), 41285);
    // A second pin for the endpoint joins the first instead of replacing it, so A and B are both
    // accepted below.
    registry.pinTlsFingerprint(kB.toUpper(), QStringLiteral("10.0.0.5"), 41285);
    EXPECT_TRUE(registry.checkPinnedFingerprint(kA, QStringLiteral("10.0.0.5"), 41285));
    EXPECT_TRUE(registry.checkPinnedFingerprint(kB, QStringLiteral("10.0.0.5"), 41285));
    EXPECT_FALSE(registry.checkPinnedFingerprint(kC, QStringLiteral("10.0.0.5"), 41285));
    // The last fingerprint seen is recorded before or despite the refusal, so a caller can find
    // out what the endpoint really showed.
    EXPECT_EQ(registry.observedFingerprint(QStringLiteral("10.0.0.5"), 41285), kC);
    // Another port of the same host is another endpoint.
    EXPECT_TRUE(registry.checkPinnedFingerprint(kC, QStringLiteral("10.0.0.5"), 41286));
}

TEST_F(RegistryTest, HostTextIsKeyedInLowerCase) {
    registry.pinTlsFingerprint(kA, QStringLiteral("MyHost.Local"), 41285);
    EXPECT_FALSE(registry.checkPinnedFingerprint(kB, QStringLiteral("myhost.local"), 41285));
    EXPECT_TRUE(registry.checkPinnedFingerprint(kA.toUpper(), QStringLiteral("MYHOST.LOCAL"), 41285));
    EXPECT_EQ(endpointKey(QStringLiteral("MyHost.Local"), 41285), QStringLiteral("myhost.local:41285"));
}

// In seconds from the start: the first pin holds until 120, and pinning again at 100 moves that to
// 220. B is refused at 200 and still at 220, and gets through at 221. Once no live pin is left, an
// endpoint accepts whatever it shows.
TEST_F(RegistryTest, PinsLast120SecondsAndRepinningExtendsThem) {
    registry.pinTlsFingerprint(kA, QStringLiteral("10.0.0.5"), 41285);
    now = now.addSecs(100);
    registry.pinTlsFingerprint(kA, QStringLiteral("10.0.0.5"), 41285);
    now = now.addSecs(100); // 200 s after the first pin, 100 s after the second.
    EXPECT_FALSE(registry.checkPinnedFingerprint(kB, QStringLiteral("10.0.0.5"), 41285));
    now = now.addSecs(20); // exactly at the expiry: still live
    EXPECT_FALSE(registry.checkPinnedFingerprint(kB, QStringLiteral("10.0.0.5"), 41285));
    now = now.addSecs(1);
    EXPECT_TRUE(registry.checkPinnedFingerprint(kB, QStringLiteral("10.0.0.5"), 41285));
    EXPECT_TRUE(registry.pinsAccept(kC, QStringLiteral("10.0.0.5"), 41285));
}

// Both pins are one second past their end when B is pinned for the second host. The first host is
// then open to all, while the second accepts B and no longer A, so an expired pin does not live on
// beside a new one.
TEST_F(RegistryTest, SettingAPinPurgesExpiredPinsEverywhere) {
    registry.pinTlsFingerprint(kA, QStringLiteral("10.0.0.5"), 1);
    registry.pinTlsFingerprint(kA, QStringLiteral("10.0.0.6"), 1);
    now = now.addSecs(121);
    registry.pinTlsFingerprint(kB, QStringLiteral("10.0.0.6"), 1);
    EXPECT_TRUE(registry.pinsAccept(kC, QStringLiteral("10.0.0.5"), 1));
    EXPECT_TRUE(registry.pinsAccept(kB, QStringLiteral("10.0.0.6"), 1));
    EXPECT_FALSE(registry.pinsAccept(kA, QStringLiteral("10.0.0.6"), 1)) << "only the live pin counts";
}

TEST_F(RegistryTest, ObservedMapIsEmptiedBeforeItOutgrows256Endpoints) {
    const auto endpoint = [](int i) { return QStringLiteral("10.0.%1.%2").arg(i / 200).arg(i % 200); };
    for (int i = 0; i < 256; ++i) {
        registry.checkPinnedFingerprint(kA, endpoint(i), 41285);
    }
    EXPECT_EQ(registry.observedFingerprint(endpoint(0), 41285), kA);
    EXPECT_EQ(registry.observedFingerprint(endpoint(255), 41285), kA);
    // This is endpoint 257. The map is emptied first and the new observation stored afterwards, so
    // it is the one that remains.
    registry.checkPinnedFingerprint(kB, QStringLiteral("10.9.9.9"), 41285);
    EXPECT_FALSE(registry.observedFingerprint(endpoint(0), 41285));
    EXPECT_FALSE(registry.observedFingerprint(endpoint(255), 41285));
    EXPECT_EQ(registry.observedFingerprint(QStringLiteral("10.9.9.9"), 41285), kB);
}

TEST_F(RegistryTest, DtoFingerprintCheck) {
    // With nothing observed there is nothing to contradict, so the check passes and writes no log
    // line.
    EXPECT_TRUE(registry.checkDtoFingerprint(QStringLiteral("10.0.0.5"), 41285, kB)); // nothing observed
    registry.checkPinnedFingerprint(kA, QStringLiteral("10.0.0.5"), 41285);
    EXPECT_TRUE(registry.checkDtoFingerprint(QStringLiteral("10.0.0.5"), 41285, kA.toUpper()));
    EXPECT_TRUE(log.isEmpty());
    // The observed fingerprint is A, so B is refused and one line names both values.
    EXPECT_FALSE(registry.checkDtoFingerprint(QStringLiteral("10.0.0.5"), 41285, kB));
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0], QStringLiteral("[TCP] Certificate fingerprint mismatch from 10.0.0.5: expected DTO ") +
                          kB + QStringLiteral(", observed TLS ") + kA);
}

// Fault: the answer's fingerprint went into the network log raw, so a peer could forge a line.
TEST_F(RegistryTest, APeersFingerprintCannotStartALogLine) {
    // The line feed would begin a second log line that looks like a genuine entry, and the
    // carriage return could overwrite one on a terminal.
    const QString forged = QStringLiteral("b\n[TCP] Approved pairing with Desk, 10.0.0.9\r");
    registry.checkPinnedFingerprint(kA, QStringLiteral("10.0.0.5"), 41285);
    EXPECT_FALSE(registry.checkDtoFingerprint(QStringLiteral("10.0.0.5"), 41285, forged));
    ASSERT_EQ(log.size(), 1);
    EXPECT_FALSE(log[0].contains(QLatin1Char('\n')) || log[0].contains(QLatin1Char('\r')))
        << log[0].toStdString();
    EXPECT_TRUE(log[0].contains(QStringLiteral("b\\n[TCP] Approved"))) << "escaped, not dropped";
}

} // namespace
