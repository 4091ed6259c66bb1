/*
 * Loads the app's shared library and calls into it through two looked-up symbols. load() comes
 * first and yields an object only if the entry point exists; runMain() and shutdown() then use the
 * stored pointers.
 */
#include "app_library.h"

#include <dlfcn.h>

#include <utility>

namespace tavrimex::engine {

std::unique_ptr<AppLibrary> AppLibrary::load(const std::string& path, std::string* error) {
    // RTLD_NOW makes an unresolved symbol fail here, with a message, instead of in the middle of a
    // later call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        *error = "cannot load " + path + ": " + (why ? why : "unknown error");
        return nullptr;
    }
    auto library = std::unique_ptr<AppLibrary>(new AppLibrary());
    library->m_main = reinterpret_cast<TvxAppMainFunction>(dlsym(handle, TVX_APP_MAIN_SYMBOL));
    library->m_shutdown = reinterpret_cast<TvxAppShutdownFunction>(dlsym(handle, TVX_APP_SHUTDOWN_SYMBOL));
    if (!library->m_main) {
        *error = path + " has no entry point " TVX_APP_MAIN_SYMBOL;
        return nullptr;
    }
    return library;
}

int AppLibrary::runMain(const TvxAppEngineApi* api, const std::vector<std::string>& arguments) const {
    std::vector<const char*> argv;
    argv.reserve(arguments.size());
    for (const auto& a : arguments) {
        argv.push_back(a.c_str());
    }
    return m_main(api, argv.data(), argv.size());
}

void AppLibrary::shutdown() {
    // The pointer is cleared before the hook runs, so repeated or nested calls do nothing.
    if (auto hook = std::exchange(m_shutdown, nullptr)) {
        hook();
    }
}

} // namespace tavrimex::engine
