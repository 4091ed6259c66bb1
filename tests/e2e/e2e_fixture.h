#pragma once

#include "installation.h"
#include "netns.h"

#include <gtest/gtest.h>

#include <memory>

namespace tavrimex::e2e {

// Settings that switch on exactly one discovery path (or the two fast ones together).
Json onlyMdns();
Json onlyMulticast();
Json onlyScan();
Json multicastAndMdns();

// Two namespaces joined by a veth pair, A at <subnet>.1 and B at <subnet>.2, and an installation
// in each. Skips the test (with the reason) when namespaces cannot be made here.
class TwoInstallationsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts A, then B; asserts that both servers came up.
    void startBoth(const Json& settingsA, const Json& settingsB);
    // Asks each for its own fingerprint (fills fingerprintA/B).
    void readFingerprints();
    // True once `who`'s nearby list holds the address, polling its test control.
    bool waitListed(Installation& who, const QString& ip, std::chrono::milliseconds limit);
    bool waitNotListed(Installation& who, const QString& ip, std::chrono::milliseconds limit);
    // A pairs with B and B approves; asserts both sides stored the other.
    void pairAWithB();
    // The favourite entry of `who` for the fingerprint, or null.
    static Json favoriteOf(Installation& who, const QString& fingerprint);
    // The newest history entry of `who`, or null.
    static Json newestHistory(Installation& who);

    std::unique_ptr<test::NetnsPair> link;
    std::unique_ptr<Installation> a;
    std::unique_ptr<Installation> b;
    QString fingerprintA;
    QString fingerprintB;
};

// Both installations running with multicast and mDNS on, A paired with B and approved by B.
class PairedInstallationsTest : public TwoInstallationsTest {
protected:
    void SetUp() override;
};

// Describes both installations' last output for a failure message.
#define E2E_OUTPUT (a ? a->describe() : std::string()) << (b ? b->describe() : std::string())

} // namespace tavrimex::e2e
