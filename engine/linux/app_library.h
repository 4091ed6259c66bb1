#pragma once

#include "tavrimex/app_api.h"

#include <memory>
#include <string>
#include <vector>

namespace tavrimex::engine {

// The app library (data/app.so), loaded with dlopen. It is never unloaded: a Qt-based library
// leaves registrations (logging categories, meta types, exit handlers) in the process that would
// point into unmapped code after dlclose.
class AppLibrary {
public:
    // Loads the library and looks up its entry point; nothing with `error` set when that fails.
    static std::unique_ptr<AppLibrary> load(const std::string& path, std::string* error);

    // Runs the entry point; its result (0 = started).
    int runMain(const TvxAppEngineApi* api, const std::vector<std::string>& arguments) const;

    // Runs the optional shutdown hook once.
    void shutdown();

private:
    AppLibrary() = default;

    TvxAppMainFunction m_main = nullptr;
    TvxAppShutdownFunction m_shutdown = nullptr;
};

} // namespace tavrimex::engine
