#pragma once

#include "ui/settings/settings_ports.h"

namespace tavrimex {

class AutoStart;
struct AppServices;

// The settings page's ports over the running app: the server and discovery of the
// network services, the host's Wake-on-LAN answer, and the runtime's autostart and
// firewall objects (AppServices; without one, the step answers false). The services must
// outlive every flow that uses it; the window's brightness and mounted state come from
// the screens.
SettingsPagePorts appSettingsPagePorts(AppServices& services,
                                       std::function<void(AppThemeMode)> applyWindowBrightness,
                                       std::function<bool()> windowMounted);

} // namespace tavrimex
