#pragma once

#include "core/records/device.h"
#include "network/client/api_client.h"

#include <QCoroTask>

#include <optional>

namespace tavrimex {

class NetworkServices;

// What the power sheet asks of the network side while it is open: the peer's display and
// keep-awake state, the registry's bookkeeping, and this computer's display. A port so the
// sheet's refresh rules are driven in tests without peers or a host.
class PowerPanelQueryPorts {
public:
    virtual ~PowerPanelQueryPorts() = default;
    virtual QCoro::Task<PeerQueryResult<bool>> fetchDisplayStatus(Device device) = 0;
    virtual QCoro::Task<PeerQueryResult<RemoteKeepAwakeStatus>> fetchKeepAwakeStatus(Device device) = 0;
    // The device answered: it counts as seen now.
    virtual void upsertDevice(const Device& device) = 0;
    // Asks once; no answer drops it from the registry (false).
    virtual QCoro::Task<bool> recheckDevice(Device device) = 0;
    // This computer's display as the host last reported it; none when it cannot tell.
    virtual QCoro::Task<std::optional<bool>> queryDisplayOn() = 0;
};

// The queries over the running network services, which must outlive it.
class NetworkPowerPanelQueryPorts : public PowerPanelQueryPorts {
public:
    explicit NetworkPowerPanelQueryPorts(NetworkServices& services) : m_services(services) {}

    QCoro::Task<PeerQueryResult<bool>> fetchDisplayStatus(Device device) override;
    QCoro::Task<PeerQueryResult<RemoteKeepAwakeStatus>> fetchKeepAwakeStatus(Device device) override;
    void upsertDevice(const Device& device) override;
    QCoro::Task<bool> recheckDevice(Device device) override;
    QCoro::Task<std::optional<bool>> queryDisplayOn() override;

private:
    NetworkServices& m_services;
};

} // namespace tavrimex
