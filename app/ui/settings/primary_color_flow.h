#pragma once

#include "core/settings/settings_state.h"

#include <QCoroTask>

#include <optional>

namespace tavrimex {

class SettingsNotifier;

// The accent colour dialog: every pick is stored at once; Cancel restores the opening colour.
class PrimaryColorFlow {
public:
    PrimaryColorFlow(SettingsNotifier& settings, std::optional<ArgbColor> systemAccent);

    std::optional<ArgbColor> openingColor() const { return m_opening; }
    ArgbColor currentColor() const;
    // The toggle shows a checked box while no colour is stored.
    bool dynamicChecked() const;

    QCoro::Task<> pick(ArgbColor color);
    QCoro::Task<> toggleDynamic();
    QCoro::Task<> cancel();
    // OK and a dismissal keep what is stored.
    bool ok() const { return true; }

private:
    SettingsNotifier& m_settings;
    std::optional<ArgbColor> m_system;
    std::optional<ArgbColor> m_opening;
};

} // namespace tavrimex
