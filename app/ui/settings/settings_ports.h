#pragma once

#include "core/settings/settings_state.h"
#include "platform/firewall.h"
#include "platform/wake_on_lan_status.h"
#include "ui/shared/flow_ports.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tavrimex {

// The running server's name and port after a restart.
struct RestartedServer {
    QString alias;
    int port = 0;
};

// What the settings page asks of the network side, the platform and the window.
struct SettingsPagePorts {
    std::function<bool()> serverRunning;
    // Stops the server and starts it under these values; none when it did not start.
    std::function<QCoro::Task<std::optional<RestartedServer>>(QString alias, int port)> restartServerWith;
    std::function<void()> resetNearbyDevices;
    std::function<QCoro::Task<bool>()> restartMulticast;
    // A light discovery pass, started and not awaited.
    std::function<void()> startLightScan;
    std::function<QCoro::Task<>()> republishOwnInfo;
    std::function<QCoro::Task<bool>(bool on)> applyAutoStart;
    // The window frame follows the theme now in effect.
    std::function<void(AppThemeMode mode)> applyWindowBrightness;
    // Whether the app's window (the navigator's context) still exists.
    std::function<bool()> windowMounted;
    std::function<QCoro::Task<WakeOnLanStatusResult>()> queryWakeOnLanStatus;
    std::function<QCoro::Task<FirewallResult>(QString portField, QString multicastField)> updateFirewallRules;
    DelayFn delay;
};

} // namespace tavrimex
