#pragma once

#include "tavrimex/engine_api.h"

namespace tavrimex::win {

// Registrar names of the nine plug-ins, in registration order.
inline constexpr const char* kHostPluginNames[] = {
    "MdnsDiscoveryPlugin", "ConnectivityPlugin", "SystemAccentColorPlugin",
    "FileDialogPlugin",    "SleepEventsPlugin",  "ScreenInfoPlugin",
    "TrayIconPlugin",      "UrlOpenerPlugin",    "WindowManagerPlugin",
};

// Hands each plug-in the registrar that the engine keeps for its name, in the order above.
void RegisterHostPlugins(TvxEngine* engine);

} // namespace tavrimex::win
