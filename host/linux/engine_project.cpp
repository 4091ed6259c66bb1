/*
 * Derives the engine's file paths from one data folder and keeps the arguments in owned strings,
 * so that view() can lend the engine plain C pointers.
 */
#include "engine_project.h"

namespace tavrimex::host {

EngineProject::EngineProject(const std::string& dataFolder)
    : m_assetsPath(dataFolder + "/assets"), m_icuDataPath(dataFolder + "/icudtl.dat"),
      m_appLibraryPath(dataFolder + "/app.so") {}

void EngineProject::setArguments(std::vector<std::string> arguments) {
    m_arguments = std::move(arguments);
    // Moving the vector in replaced the old strings, so pointers to them must go.
    m_argv.clear();
    for (const auto& a : m_arguments) {
        m_argv.push_back(a.c_str());
    }
}

TvxEngineProject EngineProject::view() const {
    return TvxEngineProject{m_assetsPath.c_str(), m_icuDataPath.c_str(), m_appLibraryPath.c_str(),
                            m_argv.data(), m_argv.size()};
}

std::vector<std::string> collectCommandLineArguments(int argc, char** argv) {
    std::vector<std::string> out;
    for (int i = 1; i < argc; ++i) {
        out.emplace_back(argv[i] ? argv[i] : "");
    }
    return out;
}

} // namespace tavrimex::host
