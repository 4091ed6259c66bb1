/*
 * Builds the set of callbacks through which the settings flows reach the server, discovery,
 * autostart, firewall and window. The callbacks hold references or plain pointers into the
 * services, and those that may lack a service object fall back to small coroutines with a fixed
 * answer.
 */
#include "ui/settings/settings_app_ports.h"

#include "network/services/network_services.h"
#include "platform/autostart.h"
#include "ui/shared/app_services.h"

namespace tavrimex {

namespace {
// A plain function, not a lambda coroutine: the GCC 12 coroutine rules in the README.
QCoro::Task<std::optional<RestartedServer>> restartServer(NetworkServices& network, QString alias, int port) {
    // An empty answer is passed on as empty; otherwise the alias and port come from the state the
    // server reports, not from the arguments.
    const std::optional<ServerState> state = co_await network.server().restartServerWith(alias, port);
    if (!state) {
        co_return std::nullopt;
    }
    co_return RestartedServer{state->alias, state->port};
}
// Gives the missing-service branch a task to return, so callers can await either branch alike.
QCoro::Task<bool> notApplied() {
    co_return false;
}

QCoro::Task<FirewallResult> noFirewallStep() {
    co_return FirewallResult{false, QStringLiteral("No firewall step in this run")};
}
} // namespace

SettingsPagePorts appSettingsPagePorts(AppServices& services,
                                       std::function<void(AppThemeMode)> applyWindowBrightness,
                                       std::function<bool()> windowMounted) {
    NetworkServices& network = services.network;
    HostChannel& host = services.host;
    SettingsPagePorts b;
    b.serverRunning = [&network] { return network.serverState().state().has_value(); };
    // The lambda only forwards; name and port are by-value parameters of restartServer, so they
    // live in its coroutine frame across the await.
    b.restartServerWith = [&network](QString alias, int port) { return restartServer(network, alias, port); };
    b.resetNearbyDevices = [&network] { network.discovery().resetNearbyDevices(); };
    b.restartMulticast = [&network] { return network.discovery().restartMulticast(); };
    b.startLightScan = [&network] {
        // Not awaited: the task goes on by itself once this handle is dropped.
        QCoro::Task<> scan = network.discovery().smartScan(true);
    };
    b.republishOwnInfo = [&network] { return network.discovery().republishOwnInfo(); };
    // Both pointers are read once, here: a service object set later is not seen by ports already
    // built.
    AutoStart* autostart = services.autoStart;
    FirewallRules* firewall = services.firewallRules;
    b.applyAutoStart = [autostart](bool on) { return autostart ? autostart->apply(on) : notApplied(); };
    b.applyWindowBrightness = std::move(applyWindowBrightness);
    b.windowMounted = std::move(windowMounted);
    b.queryWakeOnLanStatus = [&host] { return queryWakeOnLanStatus(host); };
    b.updateFirewallRules = [firewall](QString portField, QString multicastField) {
        return firewall ? firewall->update(portField, multicastField) : noFirewallStep();
    };
    b.delay = realDelay();
    return b;
}

} // namespace tavrimex
