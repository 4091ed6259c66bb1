#include "i18n/device_locales.h"

#include <QLocale>

namespace tavrimex {

namespace {

class SystemDeviceLocales final : public DeviceLocaleSource {
public:
    QStringList preferredLocaleTags() const override { return QLocale::system().uiLanguages(); }
};

} // namespace

std::unique_ptr<DeviceLocaleSource> systemDeviceLocales() {
    return std::make_unique<SystemDeviceLocales>();
}

} // namespace tavrimex
