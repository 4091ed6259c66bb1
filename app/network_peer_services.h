#pragma once

#include "runtime/peer_services.h"

#include <functional>

namespace tavrimex {

class NetworkServices;

// The start-up's, the exit sequence's and the system events' steps (PeerServices) over the
// network side. That side is built after the runtime that holds the steps (once the provider
// container is ready) and goes before it, so `network` is asked at every step and may give
// null: a step that needs the network side then fails ("the network side is not running"),
// while the exit announcement and the keep-awake stop have nothing to do and do nothing.
PeerServices networkPeerServices(std::function<NetworkServices*()> network);

} // namespace tavrimex
