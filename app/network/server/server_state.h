#pragma once

#include "core/records/device.h"
#include "core/state_holder.h"
#include "network/server/pairing_decision.h"

#include <QString>

#include <functional>
#include <optional>

namespace tavrimex {

class HttpsServer;

// The running server as published to the rest of the app; absent while stopped.
struct ServerState {
    // Owned by the server notifier; closed by stop.
    HttpsServer* httpServer = nullptr;
    QString alias;
    int port = 0;
    // The peer whose pairing request waits for the user's decision.
    std::optional<QString> pairFingerprint;
    // That peer as the approval stores it; what the pairing request page shows. Present
    // exactly while a pairing request waits, like the two beside it.
    std::optional<FavoriteDevice> pairCandidate;
    // Where that decision goes; present exactly while a pairing request waits.
    std::optional<PairingDecision> pairResponseHandler;

    bool operator==(const ServerState&) const = default;
};

// serverProvider's value: the running server, absent while stopped. The assembly builds
// it before the server and before everything that reads it (the API client, discovery, the
// screens), so none of them needs the server to exist; only the server notifier writes it.
class ServerStateHolder : public ValueHolder<std::optional<ServerState>> {
public:
    ServerStateHolder() : ValueHolder<std::optional<ServerState>>(std::nullopt) {}

private:
    friend class ServerNotifier;
};

// What the controllers may do with the notifier: read its environment and the state,
// and replace the state as a whole.
class ServerStateAccess {
public:
    virtual ~ServerStateAccess() = default;
    virtual const std::optional<ServerState>& serverState() const = 0;
    // Publishes fn(current state); does nothing while no state is published.
    virtual void updateServerState(const std::function<ServerState(const ServerState&)>& fn) = 0;
};

} // namespace tavrimex
