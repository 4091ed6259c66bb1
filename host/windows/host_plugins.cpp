#include "host_plugins.h"

namespace tavrimex::win {

namespace {

using PluginRegistrationFunction = void (*)(TvxPluginRegistrar* registrar);

// The plug-ins' own code runs inside the engine on this system: what the host owes each of them is a
// registrar under its name, created before the app can call it. A plug-in that ships as a separate
// library adds its registration function to this table.
struct HostPlugin {
    const char* registrarName;
    PluginRegistrationFunction registerWithRegistrar;
};

void RegisterWithEngineOnly(TvxPluginRegistrar*) {}

} // namespace

void RegisterHostPlugins(TvxEngine* engine) {
    for (const char* name : kHostPluginNames) {
        const HostPlugin plugin{name, &RegisterWithEngineOnly};
        plugin.registerWithRegistrar(tvx_engine_get_registrar_for_plugin(engine, plugin.registrarName));
    }
}

} // namespace tavrimex::win
