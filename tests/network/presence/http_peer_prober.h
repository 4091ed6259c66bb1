#pragma once

#include "network/client/peer_request_client.h"
#include "network/presence/presence_ports.h"
#include "network/protocol/register_dto.h"

#include <memory>

namespace tavrimex::test {

// The two discovery probes over a real pinned TLS client: GET info and POST hello with
// this side's RegisterDto. Stands in for the API client.
class HttpPeerProber : public PeerProber {
public:
    HttpPeerProber(PeerClientIdentity identity, RegisterDto self);

    QCoro::Task<std::optional<Device>> probeInfo(QString ip, int port,
                                                 std::optional<QString> expected) override;
    QCoro::Task<std::optional<Device>> sendHello(QString ip, int port,
                                                 std::optional<QString> expected) override;

    int probes = 0;
    int hellos = 0;
    // The first this many hellos give none without a request, as a refused connection would.
    int failingHellos = 0;

private:
    RegisterDto m_self;
    std::unique_ptr<PeerRequestClient> m_client;
};

} // namespace tavrimex::test
