#pragma once

#include "i18n/device_locales.h"

#include <memory>

namespace tavrimex {

// The device's preferred languages and the platform's reports of a change, for the language
// setting "System". Windows: Qt's own (the display language, and the locale-change event Qt
// sends when the user changes it). Linux: the session's languages at start; while the
// session takes its language from the system's, a change of the system locale that
// systemd-localed announces on the system bus (localectl set-locale, a desktop's region
// settings) becomes the device's new language.
std::unique_ptr<DeviceLocaleSource> createPlatformDeviceLocales();

} // namespace tavrimex
