#pragma once

#include "core/records/power_action.h"
#include "network/power/local_power.h"

#include <QCoroTask>

#include <optional>

namespace tavrimex {

class HostChannel;

// Runs a power action on this computer through the host channel. Stateless; each owner
// (keep-awake, the server, the power sheet) keeps its own.
class LocalPowerExecutor : public LocalPower {
public:
    explicit LocalPowerExecutor(HostChannel& channel) : m_channel(&channel) {}

    // The host method of the action. `wake` throws PowerActionUnsupported (a computer cannot
    // wake itself; peers wake it by magic packet), and so does a method the host lacks
    // (HostMethodNotImplemented). Host refusals throw HostStateError. The keep-awake
    // duration is kept by the app, not by the host, so none is passed.
    QCoro::Task<> executeLocalPowerAction(PowerAction action) override;
    // "setDisplayOn" with {"displayOn": on}.
    QCoro::Task<> setLocalDisplayPower(bool on);
    // "isDisplayOn": true, false, or nothing when the host cannot tell.
    QCoro::Task<std::optional<bool>> queryDisplayOn() override;

    HostChannel& channel() const { return *m_channel; }

private:
    HostChannel* m_channel;
};

} // namespace tavrimex
