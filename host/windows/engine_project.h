#pragma once

#include <string>
#include <vector>

#include "tavrimex/engine_api.h"

namespace tavrimex::win {

// The engine project: paths inside the "data" folder beside the executable and the app's arguments.
// Owns the strings that the C view of it points into, so a copy stays valid on its own.
class EngineProject {
public:
    explicit EngineProject(const std::wstring& dataFolder);

    void SetEntryPointArguments(std::vector<std::string> arguments);
    const std::vector<std::string>& Arguments() const { return m_arguments; }

    // C view for tvx_view_controller_create; valid while this object lives unchanged.
    TvxEngineProject View() const;

private:
    std::string m_assetsPath;
    std::string m_icuDataPath;
    std::string m_appLibraryPath;
    std::vector<std::string> m_arguments;
    mutable std::vector<const char*> m_argumentPointers;
};

} // namespace tavrimex::win
