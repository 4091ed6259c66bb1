#pragma once

#include "core/records/device.h"
#include "core/records/power_action.h"

#include <QString>

#include <QCoroTask>

#include <optional>

// What outgoing commands need from parts of the app that are not networking: the
// screens (confirmation sheet and toasts) and the nearby-device registry.

namespace tavrimex {

// One toast for the user. `key` names the catalogue text; {device} is `name`, {code} is
// `status`. With an empty key the toast shows `detail` as it stands.
struct CommandToast {
    enum class Kind { info, error };
    Kind kind = Kind::info;
    QString key;
    QString name;
    std::optional<int> status;
    QString detail;

    bool operator==(const CommandToast&) const = default;
};

// The app navigator's context as the command controller uses it.
class CommandUi {
public:
    virtual ~CommandUi() = default;
    // Whether the navigator has a mounted page context; false when headless.
    virtual bool isMounted() const = 0;
    // The pairing ConfirmSheet (pairDevice.title with {device} = alias, pairDevice.message,
    // pairDevice.confirm, not destructive); true only when confirmed, false when declined
    // or dismissed.
    virtual QCoro::Task<bool> confirmPairing(QString deviceAlias) = 0;
    // showInfoToast / showErrorToast on the navigator's context.
    virtual void showToast(CommandToast toast) = 0;
};

// The nearby-device registry as outgoing commands use it.
class NearbyDevicesSink {
public:
    virtual ~NearbyDevicesSink() = default;
    // The peer was sent a going-away action (sleep, restart, shutdown, logout): it is
    // expected to vanish shortly, so its silence is not a fault. Called only for those four.
    virtual void expectOffline(const Device& device, PowerAction action) = 0;
};

} // namespace tavrimex
