/*
 * Gives port and alias from the holder's current state, or nothing while that state is empty.
 */
#include "network/client/own_server_source.h"

#include "network/server/server_state.h"

namespace tavrimex {

std::optional<RunningServerInfo> ServerStateSource::runningServer() const {
    const auto& state = m_server.state();
    if (!state) {
        return std::nullopt;
    }
    return RunningServerInfo{state->port, state->alias};
}

} // namespace tavrimex
