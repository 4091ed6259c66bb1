/*
 * Reads and writes the stored accent colour directly, keeping only the system accent and the
 * colour found at construction. An empty stored colour means the dynamic one, so showing, toggling
 * and cancelling all turn on that one optional.
 */
#include "ui/settings/primary_color_flow.h"

#include "core/settings/settings_notifier.h"
#include "ui/settings/settings_rules.h"

namespace tavrimex {

PrimaryColorFlow::PrimaryColorFlow(SettingsNotifier& settings, std::optional<ArgbColor> systemAccent)
    : m_settings(settings), m_system(systemAccent), m_opening(settings.state().primaryColor) {}

ArgbColor PrimaryColorFlow::currentColor() const {
    return seedColor(m_settings.state().primaryColor, m_system);
}

bool PrimaryColorFlow::dynamicChecked() const {
    return !m_settings.state().primaryColor;
}

QCoro::Task<> PrimaryColorFlow::pick(ArgbColor color) {
    return m_settings.setPrimaryColor(color);
}

QCoro::Task<> PrimaryColorFlow::toggleDynamic() {
    // The cleared colour is not remembered: toggling twice from a custom colour ends on
    // kDefaultPrimaryColor.
    if (m_settings.state().primaryColor) {
        return m_settings.setPrimaryColor(std::nullopt);
    }
    return m_settings.setPrimaryColor(ArgbColor{kDefaultPrimaryColor});
}

QCoro::Task<> PrimaryColorFlow::cancel() {
    // An empty opening value is written back too, which returns to the dynamic colour.
    return m_settings.setPrimaryColor(m_opening);
}

} // namespace tavrimex
