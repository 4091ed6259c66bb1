#pragma once

#include "core/settings/locale_switcher.h"

namespace tavrimex {

class LocaleSettings;

// The settings' and the persistence start-up's way into the translations: a stored tag
// makes its language current, none follows the device language.
class LocaleSettingsSwitcher final : public LocaleSwitcher {
public:
    explicit LocaleSettingsSwitcher(LocaleSettings& locales) : m_locales(locales) {}
    QCoro::Task<> switchTo(std::optional<QString> tag) override;

private:
    LocaleSettings& m_locales;
};

} // namespace tavrimex
