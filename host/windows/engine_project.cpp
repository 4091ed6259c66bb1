/*
 * Holds the engine's start-up paths and arguments as UTF-8 strings and lends them out as a C
 * struct of raw pointers.
 */
#include "engine_project.h"

#include "wide_text.h"

namespace tavrimex::win {

EngineProject::EngineProject(const std::wstring& dataFolder) {
    const std::string folder = WideToUtf8(dataFolder.c_str());
    m_assetsPath = folder + "\\app_assets";
    m_icuDataPath = folder + "\\icudtl.dat";
    m_appLibraryPath = folder + "\\app.so";
}

void EngineProject::SetEntryPointArguments(std::vector<std::string> arguments) {
    m_arguments = std::move(arguments);
}

TvxEngineProject EngineProject::View() const {
    // Rebuilt on each call, so a later View() invalidates the argument array of an earlier one.
    // The pointers reach into m_arguments, so replacing the arguments invalidates it too.
    m_argumentPointers.clear();
    for (const std::string& argument : m_arguments) {
        m_argumentPointers.push_back(argument.c_str());
    }
    TvxEngineProject project{};
    project.assets_path = m_assetsPath.c_str();
    project.icu_data_path = m_icuDataPath.c_str();
    project.app_library_path = m_appLibraryPath.c_str();
    project.arguments = m_argumentPointers.empty() ? nullptr : m_argumentPointers.data();
    project.argument_count = m_argumentPointers.size();
    return project;
}

} // namespace tavrimex::win
