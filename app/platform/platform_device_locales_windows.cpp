#include "platform/platform_device_locales.h"

namespace tavrimex {

std::unique_ptr<DeviceLocaleSource> createPlatformDeviceLocales() {
    // QLocale::system() asks Windows for the user's preferred display languages, and the
    // QEvent::LocaleChange that reaches the application when Qt sees them change is the report.
    return systemDeviceLocales();
}

} // namespace tavrimex
