/*
 * Creates no extension: the hooks go unused and callers get null.
 */
#include "runtime/app_extension.h"

namespace tavrimex {

std::unique_ptr<AppExtension> createAppExtension(AppExtensionHooks) {
    return nullptr;
}

} // namespace tavrimex
