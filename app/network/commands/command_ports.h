#pragma once

#include "core/desktop/ui_port.h"
#include "core/providers/ui_notice_notifier.h"
#include "core/records/device.h"
#include "core/records/power_action.h"

#include <QString>

#include <QCoroTask>

#include <functional>

// What outgoing commands need from parts of the app that are not networking: where their
// notices go and the nearby-device registry. They ask nothing of the screens themselves:
// the caller confirms first and shows the notices it is handed.

namespace tavrimex {

// Receives each notice of a command as it happens (a pairing's "request sent" comes long
// before its answer). The caller shows it or drops it; empty: nothing is shown (headless).
// The notice's id is 0; a holder that posts it numbers it.
using CommandNotices = std::function<void(UiNotice notice)>;

// The confirmation sheet to show before pairing with a device of that alias.
ConfirmRequest pairingConfirmation(const QString& deviceAlias);

// The nearby-device registry as outgoing commands use it.
class NearbyDevicesSink {
public:
    virtual ~NearbyDevicesSink() = default;
    // The peer was sent a going-away action (sleep, restart, shutdown, logout): it is
    // expected to vanish shortly, so its silence is not a fault. Called only for those four.
    virtual void expectOffline(const Device& device, PowerAction action) = 0;
    // Asks the device for its description with its fingerprint pinned; true when it
    // answered (it is listed afresh), false when it did not (whatever the registry lists
    // at its address is dropped, so the screens stop offering a peer that is gone).
    virtual QCoro::Task<bool> recheckDevice(Device device) = 0;
};

} // namespace tavrimex
