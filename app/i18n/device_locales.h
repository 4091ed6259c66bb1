#pragma once

#include <QStringList>

#include <memory>

namespace tavrimex {

// The platform's ordered list of preferred locales, as tags ("de-DE", "zh-Hant-TW").
// Changes reach LocaleSettings through followDeviceLocaleChange.
class DeviceLocaleSource {
public:
    virtual ~DeviceLocaleSource() = default;
    virtual QStringList preferredLocaleTags() const = 0;
};

// The system's user-interface languages as Qt reports them.
std::unique_ptr<DeviceLocaleSource> systemDeviceLocales();

} // namespace tavrimex
