#pragma once

#include "core/async/lifetime_token.h"
#include "core/settings/settings_state.h"
#include "platform/firewall.h"
#include "platform/wake_on_lan_status.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tavrimex {

// What the settings flows need of the dialog and toast services, as plain functions so the
// view models do not depend on how the screens implement them (tests script them). A
// dialog closed without an answer yields none.
using ConfirmDialogFn = std::function<QCoro::Task<std::optional<bool>>(QString title, QString message)>;
using TextInputDialogFn =
    std::function<QCoro::Task<std::optional<QString>>(QString title, QString initial, bool numeric)>;
using SaveFileDialogFn = std::function<QCoro::Task<std::optional<QString>>(QString suggestedName)>;
using ToastFn = std::function<void(QString text)>;
// Waits; a port so tests decide when the time has passed.
using DelayFn = std::function<QCoro::Task<>(std::chrono::milliseconds)>;
DelayFn realDelay();

// Set while the screen that started a flow still exists; checked after every await.
using Lifetime = LifetimeToken::Watch;
inline bool alive(const Lifetime& token) {
    return token.alive();
}

// The running server's name and port after a restart.
struct RestartedServer {
    QString alias;
    int port = 0;
};

// What the settings page asks of the network side, the platform and the window.
struct SettingsPageBackend {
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
