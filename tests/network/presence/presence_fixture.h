/*
 * Ties a real registry and checker to the fakes, so presence tests drive both by moving one clock
 * and changing what peers answer.
 */
#pragma once

#include "network/presence/nearby_devices_notifier.h"
#include "network/presence/presence_checker.h"

#include "async_test.h"
#include "presence_fakes.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tavrimex::test {

// Pads to 40 digits: fp(7) is 39 zeros and a 7. Without letters, its case cannot vary.
inline QString fp(int n) {
    return QStringLiteral("%1").arg(n, 40, 10, QLatin1Char('0'));
}

// A registry and its checker on a manual clock, with fake settings and a fake prober.
class PresenceFixture : public ::testing::Test {
protected:
    PresenceFixture() : registry(env, clock.clock()), checker(registry, env, prober, options()) {}

    NearbyDevicesOptions options() {
        using namespace std::chrono_literals;
        NearbyDevicesOptions o;
        o.clock = clock.clock();
        o.startRefreshTimer = false;
        // Real time, unlike the manual clock: tests wait for it by running the event loop.
        o.recheckDelay = 20ms;
        return o;
    }

    // Lists a peer that answers probes.
    Device listPeer(const QString& ip, const QString& fingerprint) {
        const Device device = peerDevice(ip, fingerprint);
        prober.peers[ip] = device;
        registry.upsertDevice(device);
        return device;
    }

    void runCycle() {
        using namespace std::chrono_literals;
        runTask(checker.runHeartbeatRound(), 5s);
    }

    // Declared before registry and checker, which are built from these members.
    ManualClock clock;
    FakePresenceEnvironment env;
    FakePeerProber prober;
    NearbyDevicesNotifier registry;
    PresenceChecker checker;
};

} // namespace tavrimex::test
