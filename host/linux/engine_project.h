#pragma once

#include "tavrimex/engine_api.h"

#include <string>
#include <vector>

namespace tavrimex::host {

// The engine project that the host hands to the engine: paths inside the "data" folder beside the
// executable (relative; the engine takes them from the executable's folder) and the entry-point
// arguments.
class EngineProject {
public:
    explicit EngineProject(const std::string& dataFolder);

    void setArguments(std::vector<std::string> arguments);
    const std::vector<std::string>& arguments() const { return m_arguments; }
    const std::string& appLibraryPath() const { return m_appLibraryPath; }

    // A C view for tvx_view_controller_create, valid while this project is unchanged.
    TvxEngineProject view() const;

private:
    std::string m_assetsPath;
    std::string m_icuDataPath;
    std::string m_appLibraryPath;
    std::vector<std::string> m_arguments;
    std::vector<const char*> m_argv;
};

// The command line without the program name, in order.
std::vector<std::string> collectCommandLineArguments(int argc, char** argv);

} // namespace tavrimex::host
