#pragma once

#include <functional>

namespace tavrimex {

class AutoStart;
class FirewallRules;
class HostChannel;
class LocaleSettings;
class NetworkServices;
class ProviderContainer;
class UiPort;

// What every view model is handed: one reference to the running app's services, all
// owned by the composition root (app_main.cpp) and alive from before the first screen to
// after the last. The provider container holds the core holders, the network services the
// server, clients, keep-awake, registry and discovery; the locale settings give the
// current translations, the host channel the native calls; the UI port is the screens'
// own dialogs, toasts and window, for what a view model shows. Used only from the app's
// event loop.
struct AppServices {
    ProviderContainer& container;
    NetworkServices& network;
    LocaleSettings& locale;
    HostChannel& host;
    UiPort& ui;
    // The runtime's platform objects (autostart entry, firewall rules), owned by it; null
    // when the runtime has none.
    AutoStart* autoStart = nullptr;
    FirewallRules* firewallRules = nullptr;
    // Sets the window frame's brightness (true: dark); unset in runs without a frame.
    std::function<void(bool dark)> applyWindowBrightness;
    // Rebuilds the tray icon and its menu in the current language; never fails. Unset in
    // runs without a tray.
    std::function<void()> initTray;
};

} // namespace tavrimex
