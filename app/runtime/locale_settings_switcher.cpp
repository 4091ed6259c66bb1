/*
 * Hands a language choice to the translations and finishes when they do.
 */
#include "runtime/locale_settings_switcher.h"

#include "i18n/locale_settings.h"

namespace tavrimex {

QCoro::Task<> LocaleSettingsSwitcher::switchTo(std::optional<QString> tag) {
    // An empty string still counts as a tag.
    if (tag) {
        co_await m_locales.setLocaleRaw(*tag);
    } else {
        co_await m_locales.useDeviceLocale();
    }
}

} // namespace tavrimex
