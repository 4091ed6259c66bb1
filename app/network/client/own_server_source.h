#pragma once

#include "core/records/device_info.h"

#include <optional>

namespace tavrimex {

class ServerStateHolder;

// Whether this installation's HTTPS server runs, and with which alias and port: what peers
// must be told so that they can reach this installation back.
class OwnServerSource {
public:
    virtual ~OwnServerSource() = default;
    // Nothing while the server is stopped or failed to start.
    virtual std::optional<RunningServerInfo> runningServer() const = 0;
};

// The running server as the server notifier publishes it.
class ServerStateSource : public OwnServerSource {
public:
    explicit ServerStateSource(const ServerStateHolder& server) : m_server(server) {}
    std::optional<RunningServerInfo> runningServer() const override;

private:
    const ServerStateHolder& m_server;
};

} // namespace tavrimex
