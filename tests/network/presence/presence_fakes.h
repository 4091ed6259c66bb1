/*
 * Lets presence tests run without a network, stored settings or real waiting for time to pass.
 * Tests set the public fields, and probes, log lines and favourite updates are recorded in lists
 * they read back. Probes answer from a table by address and can be held at a gate, which makes
 * overlapping ones observable.
 */
#pragma once

#include "core/async/shared_result.h"
#include "network/presence/presence_ports.h"

#include <QMap>
#include <QStringList>

#include <chrono>
#include <deque>
#include <optional>

namespace tavrimex::test {

// A steady clock the test moves by hand.
struct ManualClock {
    std::chrono::steady_clock::time_point now{std::chrono::hours(1000)};
    // The function reads this object on each call, so later moves are seen; the object must
    // outlive it and stay in place.
    SteadyClock clock() {
        return [this] { return now; };
    }
    void advance(std::chrono::steady_clock::duration by) { now += by; }
};

// Settings, server state and favourites set by the test; records log lines and updates.
class FakePresenceEnvironment : public PresenceEnvironment {
public:
    DiscoverySettings discoverySettings() const override { return settings; }
    std::optional<int> runningServerPort() const override { return serverPort; }
    QString ownFingerprint() const override { return fingerprint; }
    FavoriteList favorites() const override { return favoriteList; }
    // Recorded only; favoriteList stays as the test set it.
    QCoro::Task<> updateFavorite(UpdateFavoriteAction update) override {
        updates.push_back(update);
        co_return;
    }
    void appendNetworkLog(const QString& line) override { log << line; }

    QStringList linesStartingWith(const QString& prefix) const {
        QStringList found;
        for (const auto& line : log) {
            if (line.startsWith(prefix)) {
                found << line;
            }
        }
        return found;
    }

    DiscoverySettings settings;
    // Empty means no server is running.
    std::optional<int> serverPort = 41285;
    QString fingerprint = QStringLiteral("00000000000000000000000000000000000000aa");
    FavoriteList favoriteList;
    std::vector<UpdateFavoriteAction> updates;
    QStringList log;
};

// Answers probes from a table of peers by address; an address without a peer gives none.
// A gate makes the probes wait until the test opens it.
class FakePeerProber : public PeerProber {
public:
    QCoro::Task<std::optional<Device>> probeInfo(QString ip, int port,
                                                 std::optional<QString> expected) override {
        // Noted before the gate, so a test sees probes that are still waiting.
        infoProbes << ip;
        co_return co_await answer(ip, port, expected);
    }
    QCoro::Task<std::optional<Device>> sendHello(QString ip, int port,
                                                 std::optional<QString> expected) override {
        hellos << ip;
        co_return co_await answer(ip, port, expected);
    }

    QCoro::Task<std::optional<Device>> answer(QString ip, int port, std::optional<QString> expected) {
        ++inFlight;
        maxInFlight = std::max(maxInFlight, inFlight);
        if (gate) {
            // A copy, since openGate empties the member while probes still wait on it.
            SharedResult<> wait = *gate;
            co_await wait;
        }
        --inFlight;
        // Looked up after the gate, so peers changed during the wait count. The port must match
        // too: a peer at 41285 gives nothing when asked at 41286.
        const auto it = peers.find(ip);
        if (it == peers.end() || it->port != port) {
            co_return std::nullopt;
        }
        if (expected && expected->compare(it->fingerprint, Qt::CaseInsensitive) != 0) {
            co_return std::nullopt;
        }
        std::optional<Device> device = *it;
        co_return device;
    }

    // Open a closed gate before closing it again: a new gate does not release probes waiting at
    // the former one.
    void closeGate() { gate = SharedResult<>(); }
    void openGate() {
        if (gate) {
            SharedResult<> g = *gate;
            // Emptied before the release, so a probe started by a resumed caller passes straight
            // through.
            gate.reset();
            g.setValue();
        }
    }

    QMap<QString, Device> peers;
    QStringList infoProbes;
    QStringList hellos;
    std::optional<SharedResult<>> gate;
    int inFlight = 0;
    int maxInFlight = 0;
};

inline Device peerDevice(const QString& ip, const QString& fingerprint,
                         const QString& alias = QStringLiteral("Peer"), int port = 41285) {
    Device device;
    device.ip = ip;
    device.port = port;
    device.fingerprint = fingerprint;
    device.alias = alias;
    return device;
}

} // namespace tavrimex::test
