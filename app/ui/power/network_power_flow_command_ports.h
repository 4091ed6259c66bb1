#pragma once

#include "ui/power/power_flow_command_ports.h"

namespace tavrimex {

struct AppServices;

// The power action flow over the running app: the command controller (pairing first with
// the confirmation sheet when a device has none), keep-awake, the executor, the exit
// announcement and the history. The services must outlive it.
class NetworkPowerFlowCommandPorts final : public PowerFlowCommandPorts {
public:
    explicit NetworkPowerFlowCommandPorts(AppServices& services) : m_services(services) {}

    QCoro::Task<PowerSendResult> sendPowerCommand(PowerAction action, Device device, bool confirmed,
                                                  std::optional<std::int64_t> seconds) override;
    QCoro::Task<KeepAwakeStopResult> stopRemoteKeepAwake(Device device) override;
    QCoro::Task<> wakeFavorite(FavoriteDevice favorite) override;
    QCoro::Task<> pairWithDevice(Device device) override;
    QCoro::Task<> startKeepAwake(std::int64_t seconds) override;
    QCoro::Task<bool> stopKeepAwake() override;
    QCoro::Task<> stopKeepAwakeBeforePowerAction(PowerAction action) override;
    QCoro::Task<> announceExitBeforePowerAction(PowerAction action) override;
    QCoro::Task<> executeLocalPowerAction(PowerAction action) override;
    QCoro::Task<> setLocalDisplayPower(bool on) override;
    QCoro::Task<> recordLocalCommand(FavoriteDevice thisDevice, PowerAction action, PowerHistoryResult result,
                                     std::optional<int> seconds, std::optional<QString> reason) override;

private:
    AppServices& m_services;
};

} // namespace tavrimex
