#pragma once

#include "core/async/lifetime_token.h"
#include "i18n/app_locale.h"
#include "ui/settings/settings_ports.h"
#include "ui/settings/settings_rules.h"
#include "ui/shared/text_source.h"

#include <QByteArray>

namespace tavrimex {

class PersistenceService;
class SettingsNotifier;

// Restarts the server under the given (else the stored) name and port, stores what the
// server took, and brings discovery up to date. A failure shows its text as an error
// toast while `screen` lives; the other effects happen regardless.
QCoro::Task<> applyServerIdentity(SettingsNotifier& settings, SettingsPageBackend backend,
                                  std::optional<QString> alias, std::optional<int> port, ToastFn errorToast,
                                  Lifetime screen);

// The settings page: the rows' flows over real settings and a scripted backend.
class SettingsPage {
public:
    SettingsPage(SettingsNotifier& settings, TextSource texts, SettingsPageBackend backend,
                 TextInputDialogFn textInput, ToastFn errorToast);
    ~SettingsPage();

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
    SettingsPageBackend m_backend;
    TextInputDialogFn m_textInput;
    ToastFn m_errorToast;
    std::optional<WakeOnLanStatusResult> m_wol;
    int m_wolGeneration = 0;
    LifetimeToken m_alive;
};

// The network settings dialog's state: three texts and three switches; OK stores them.
struct NetworkDialogFields {
    QString port;
    QString multicast;
    QString ipRange;
    bool multicastScan = true;
    bool mdnsScan = true;
    bool fullNetScan = true;
};
NetworkDialogFields networkDialogFieldsFrom(const SettingsState& state);

class NetworkSettingsDialog {
public:
    // `stored` runs once every value is stored, whether or not the dialog is still open, so
    // the server restarts with what was saved.
    NetworkSettingsDialog(SettingsNotifier& settings, TextSource texts, SettingsPageBackend backend,
                          ToastFn errorToast, std::function<void(int port)> stored);
    ~NetworkSettingsDialog();

    NetworkDialogFields fields;

    // OK: stores every value in order and yields the TCP port. Closing the dialog while it
    // runs skips only the toast: a half-applied set of discovery settings would leave the
    // server on a port the store does not name.
    QCoro::Task<int> save();
    // The firewall link, with the texts as typed.
    QCoro::Task<FirewallResult> updateFirewallRules();

private:
    SettingsNotifier& m_settings;
    TextSource m_texts;
    SettingsPageBackend m_backend;
    ToastFn m_errorToast;
    std::function<void(int)> m_stored;
    LifetimeToken m_alive;
};

// The network log page's actions.
class NetworkLogPage {
public:
    NetworkLogPage(PersistenceService& persistence, TextSource texts, ConfirmDialogFn confirm);
    ~NetworkLogPage();

    DiagnosticsLabels labels() const;
    // The copied text, with nothing that names the user or the machine.
    QString diagnostics(DiagnosticsFacts facts, const PrivateNames& names) const;

    // Asks first; after a confirmed reset the store is empty and takes no more writes.
    QCoro::Task<> resetSettingsStore();
    // A reset happened in this run: the page says the app needs a restart.
    bool restartNeeded() const;

private:
    PersistenceService& m_persistence;
    TextSource m_texts;
    ConfirmDialogFn m_confirm;
    LifetimeToken m_alive;
};

// The language dialog and its export.
class LanguageDialog {
public:
    LanguageDialog(SettingsNotifier& settings, TextSource texts, QString assetDir,
                   std::function<void()> initTray, SaveFileDialogFn saveDialog, ToastFn errorToast,
                   std::function<void()> close);
    ~LanguageDialog();

    // None follows the device language.
    QCoro::Task<> choose(std::optional<AppLocale> locale);
    std::optional<AppLocale> storedLocale() const;
    // The asset of the stored language and the name the save dialog suggests.
    QString exportAssetName() const;
    QString exportSuggestedName() const;
    QCoro::Task<> exportTranslationFile();

private:
    SettingsNotifier& m_settings;
    TextSource m_texts;
    QString m_assetDir;
    std::function<void()> m_initTray;
    SaveFileDialogFn m_saveDialog;
    ToastFn m_errorToast;
    std::function<void()> m_close;
    LifetimeToken m_alive;
};

// The welcome wizard's navigation and finish guards.
class WelcomeWizard {
public:
    static constexpr int kPageCount = 3;
    // Animates the page view (and, with reset, the content back to its top) to the page.
    using AnimateFn = std::function<QCoro::Task<>(int page, bool resetContent)>;

    WelcomeWizard(PersistenceService& persistence, SettingsNotifier& settings, AnimateFn animate,
                  std::function<void()> initTray, std::function<void()> finished);
    ~WelcomeWizard();

    int currentPage() const { return m_page; }
    bool animating() const { return m_animating; }
    bool finishing() const { return m_finishing; }
    void setCurrentPage(int page) { m_page = page; }

    QCoro::Task<> next();
    QCoro::Task<> animateToPage(int target, bool resetContent);

    struct WheelOutcome {
        bool claimed = false;
        std::optional<int> targetPage;
    };
    // A scroll signal: whether the page strip takes it and where it turns.
    WheelOutcome wheel(double dx, double dy, bool pointerOverPages, bool contentAtTop) const;

    // Whether a new viewport fraction needs a new page controller (a change of 1e-4 or more).
    bool takeViewportFraction(double fraction);
    static double viewportFraction(double contentWidth, double windowWidth);

    QCoro::Task<> finish();
    QCoro::Task<> changeLocale(AppLocale locale);

private:
    PersistenceService& m_persistence;
    SettingsNotifier& m_settings;
    AnimateFn m_animate;
    std::function<void()> m_initTray;
    std::function<void()> m_finished;
    int m_page = 0;
    bool m_animating = false;
    bool m_finishing = false;
    std::optional<double> m_lastFraction;
    LifetimeToken m_alive;
};

// The accent colour dialog: every pick is stored at once; Cancel restores the opening colour.
class PrimaryColorDialog {
public:
    PrimaryColorDialog(SettingsNotifier& settings, std::optional<ArgbColor> systemAccent);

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
