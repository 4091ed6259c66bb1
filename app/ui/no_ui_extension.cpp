/*
 * Provides the UI extension factory with no extension behind it: whatever the arguments, it
 * returns null.
 */
#include "ui/ui_extension.h"

namespace tavrimex {

std::unique_ptr<UiExtension> createUiExtension(const QStringList&) {
    return nullptr;
}

} // namespace tavrimex
