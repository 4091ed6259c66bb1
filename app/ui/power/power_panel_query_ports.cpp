/*
 * Implements the sheet's query port over the running network services: peer status, presence
 * rechecks and the local display are awaited, while the registry update is a plain synchronous
 * call.
 */
#include "ui/power/power_panel_query_ports.h"

#include "network/power/local_power_executor.h"
#include "network/services/network_services.h"

namespace tavrimex {

QCoro::Task<PeerQueryResult<bool>> NetworkPowerPanelQueryPorts::fetchDisplayStatus(Device device) {
    co_return co_await m_services.commands().fetchDisplayStatus(std::move(device));
}

QCoro::Task<PeerQueryResult<RemoteKeepAwakeStatus>>
NetworkPowerPanelQueryPorts::fetchKeepAwakeStatus(Device device) {
    co_return co_await m_services.commands().fetchKeepAwakeStatus(std::move(device));
}

void NetworkPowerPanelQueryPorts::upsertDevice(const Device& device) {
    m_services.nearby().upsertDevice(device);
}

// An exception from the service passes through to the awaiting caller; PowerPanelViewModel catches
// it around its own waits.
QCoro::Task<bool> NetworkPowerPanelQueryPorts::recheckDevice(Device device) {
    co_return co_await m_services.presence().recheckDevice(std::move(device));
}

QCoro::Task<std::optional<bool>> NetworkPowerPanelQueryPorts::queryDisplayOn() {
    co_return co_await m_services.localPowerExecutor().queryDisplayOn();
}

} // namespace tavrimex
