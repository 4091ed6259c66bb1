#pragma once

#include "core/async/lifetime_token.h"
#include "ui/settings/settings_ports.h"
#include "ui/settings/settings_rules.h"
#include "ui/shared/text_source.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace tavrimex {

class SettingsNotifier;

// Restarts the server under the given (else the stored) name and port, stores what the
// server took, and brings discovery up to date. A failure shows its text as an error
// toast while `screen` lives; the other effects happen regardless.
QCoro::Task<> applyServerIdentity(SettingsNotifier& settings, SettingsPagePorts backend,
                                  std::optional<QString> alias, std::optional<int> port, ToastFn errorToast,
                                  Lifetime screen);

// The settings page: the rows' flows over real settings and a scripted backend.
class SettingsPageFlow {
public:
    SettingsPageFlow(SettingsNotifier& settings, TextSource texts, SettingsPagePorts backend,
                     TextInputDialogFn textInput, ToastFn errorToast);
    ~SettingsPageFlow();

    Lifetime lifetime() const { return m_alive.watch(); }
    SettingsNotifier& settings() const { return m_settings; }

    QCoro::Task<> editDeviceName();
    QCoro::Task<> editHistoryDepth();
    // Stores the mode, then after 500 ms lets the window frame follow it.
    QCoro::Task<> selectThemeMode(AppThemeMode mode);
    QCoro::Task<> cycleThemeMode();
    QCoro::Task<> setWakeOnLan(bool on);
    QCoro::Task<> setAutostart(bool on);
    // After the network dialog stored its values: the server restarts with them.
    QCoro::Task<> networkSettingsStored();
    // The same, as the dialog's `stored` callback: it holds what it needs and may run after
    // this page is gone (the toast is then skipped).
    std::function<void(int port)> networkSettingsStoredCallback() const;

    QString themeSubtitle() const;
    QString accentSubtitle() const;
    ArgbColor accentColor(std::optional<ArgbColor> systemAccent) const;

    // The Wake-on-LAN card: a fresh check when the page is made and on "Check again".
    QCoro::Task<> checkWakeOnLan();
    const std::optional<WakeOnLanStatusResult>& wakeOnLanResult() const { return m_wol; }
    WolCardView wakeOnLanCard() const { return wolCardView(m_wol); }

private:
    SettingsNotifier& m_settings;
    TextSource m_texts;
    SettingsPagePorts m_backend;
    TextInputDialogFn m_textInput;
    ToastFn m_errorToast;
    std::optional<WakeOnLanStatusResult> m_wol;
    int m_wolGeneration = 0;
    LifetimeToken m_alive;
};

} // namespace tavrimex
