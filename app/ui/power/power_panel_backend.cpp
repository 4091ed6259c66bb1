/*
 * Forwards each power sheet query to one of the running network services and hands its result back
 * unchanged, without caching, retrying or catching exceptions.
 */
#include "ui/power/power_panel_backend.h"

#include "network/power/local_power_executor.h"
#include "network/services/network_services.h"

namespace tavrimex {

// Taking the device by value puts a copy in the coroutine frame, so the caller's object may end
// while the query waits.
QCoro::Task<PeerQueryResult<bool>> NetworkPowerPanelBackend::fetchDisplayStatus(Device device) {
    co_return co_await m_services.commands().fetchDisplayStatus(std::move(device));
}

QCoro::Task<PeerQueryResult<RemoteKeepAwakeStatus>>
NetworkPowerPanelBackend::fetchKeepAwakeStatus(Device device) {
    co_return co_await m_services.commands().fetchKeepAwakeStatus(std::move(device));
}

void NetworkPowerPanelBackend::upsertDevice(const Device& device) {
    m_services.nearby().upsertDevice(device);
}

QCoro::Task<bool> NetworkPowerPanelBackend::recheckDevice(Device device) {
    co_return co_await m_services.presence().recheckDevice(std::move(device));
}

QCoro::Task<std::optional<bool>> NetworkPowerPanelBackend::queryDisplayOn() {
    co_return co_await m_services.localPowerExecutor().queryDisplayOn();
}

} // namespace tavrimex
