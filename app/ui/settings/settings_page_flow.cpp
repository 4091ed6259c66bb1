/*
 * Runs the settings rows as coroutines: ask or take a value, store it, then bring the server,
 * discovery or system in line with it. The page may be destroyed at any await, so the flows copy
 * the ports and callbacks they need beforehand and check a lifetime watch before showing a toast
 * or touching a member. The settings notifier is held by reference throughout and must outlive
 * every running flow.
 */
#include "ui/settings/settings_page_flow.h"

#include "core/async/exception_text.h"
#include "core/async/settle.h"
#include "core/settings/settings_notifier.h"
#include "translations.h"

#include <exception>

namespace tavrimex {

namespace {
QString say(const TextSource& texts, const char* key) {
    return texts().text(QString::fromLatin1(key));
}

// The ports are taken by value, so this coroutine keeps its own copy while it is suspended.
QCoro::Task<> restartServerUnder(SettingsNotifier& settings, SettingsPagePorts backend, QString name,
                                 int tcp) {
    // An empty answer stores nothing, yet discovery is still refreshed below. An exception, by
    // contrast, skips every step after it.
    const std::optional<RestartedServer> running = co_await backend.restartServerWith(name, tcp);
    if (running) {
        // The server may have replaced an empty name or a port it cannot use.
        co_await settings.setDeviceName(running->alias);
        co_await settings.setPort(running->port);
    }
    backend.resetNearbyDevices();
    co_await backend.restartMulticast();
    backend.startLightScan();
}
} // namespace

QCoro::Task<> applyServerIdentity(SettingsNotifier& settings, SettingsPagePorts backend,
                                  std::optional<QString> alias, std::optional<int> port, ToastFn errorToast,
                                  Lifetime screen) {
    const QString name = alias.value_or(settings.state().deviceName);
    const int tcp = port.value_or(settings.state().port);
    // Settling turns an exception from the restart, the store writes or the discovery steps into a
    // value that can be inspected, so none of them reaches the caller.
    const Settled<> restarted = co_await settle(restartServerUnder(settings, backend, name, tcp));
    if (restarted.failed() && alive(screen)) {
        const QString text = exceptionText(restarted.failure());
        errorToast(text.isEmpty() ? QStringLiteral("unknown error") : text);
    }
}

SettingsPageFlow::SettingsPageFlow(SettingsNotifier& settings, TextSource texts, SettingsPagePorts backend,
                                   TextInputDialogFn textInput, ToastFn errorToast)
    : m_settings(settings), m_texts(std::move(texts)), m_backend(std::move(backend)),
      m_textInput(std::move(textInput)), m_errorToast(std::move(errorToast)) {}

SettingsPageFlow::~SettingsPageFlow() = default;

QCoro::Task<> SettingsPageFlow::editDeviceName() {
    const Lifetime screen = m_alive.watch();
    SettingsNotifier& settings = m_settings;
    SettingsPagePorts backend = m_backend;
    ToastFn toast = m_errorToast;
    // Copied: the page may be destroyed while the dialog is open.
    const TextInputDialogFn input = m_textInput;
    const std::optional<QString> typed =
        co_await input(say(m_texts, "settingsTab.deviceName"), settings.state().deviceName, false);
    // The stored name and the server's running state are read after the dialog closes, so changes
    // made while it was open count.
    const std::optional<QString> name =
        deviceNameToStore(typed, settings.state().deviceName, backend.serverRunning());
    if (!name) {
        co_return;
    }
    // Stored before the restart, so the typed name is kept even if the restart fails; a successful
    // restart then stores the alias the server reports.
    co_await settings.setDeviceName(*name);
    co_await applyServerIdentity(settings, std::move(backend), *name, std::nullopt, std::move(toast), screen);
}

QCoro::Task<> SettingsPageFlow::editHistoryDepth() {
    // No lifetime watch is needed: after the dialog only this reference and local values are used.
    SettingsNotifier& settings = m_settings;
    const TextInputDialogFn input = m_textInput;
    const std::optional<QString> typed = co_await input(say(m_texts, "settingsTab.historyDepth"),
                                                        QString::number(settings.state().historyDepth), true);
    if (const std::optional<int> depth = historyDepthFromInput(typed)) {
        co_await settings.setHistoryDepth(*depth);
    }
}

QCoro::Task<> SettingsPageFlow::selectThemeMode(AppThemeMode mode) {
    SettingsPagePorts backend = m_backend;
    co_await m_settings.setThemeMode(mode);
    // The window frame follows once the new theme is in effect.
    co_await backend.delay(std::chrono::milliseconds(500));
    // Asked after the delay, since the window may have gone in the meantime; no member is used
    // from here on.
    if (backend.windowMounted()) {
        backend.applyWindowBrightness(mode);
    }
}

QCoro::Task<> SettingsPageFlow::cycleThemeMode() {
    // The next mode is worked out from the stored one at the call, before any waiting.
    return selectThemeMode(nextThemeMode(m_settings.state().themeMode));
}

QCoro::Task<> SettingsPageFlow::setWakeOnLan(bool on) {
    SettingsPagePorts backend = m_backend;
    // The new value is stored before the republish starts; the other order could announce the old
    // setting.
    co_await m_settings.setAllowWakeOnLan(on);
    co_await backend.republishOwnInfo();
}

QCoro::Task<> SettingsPageFlow::setAutostart(bool on) {
    const Lifetime screen = m_alive.watch();
    SettingsPagePorts backend = m_backend;
    ToastFn toast = m_errorToast;
    const TextSource texts = m_texts;
    // The choice stays stored even when applying it fails; the failure only leads to a toast.
    co_await m_settings.setAutostart(on);
    const bool applied = co_await backend.applyAutoStart(on);
    if (!applied && alive(screen)) {
        toast(say(texts, "notifications.autostartFailed"));
    }
}

QCoro::Task<> SettingsPageFlow::networkSettingsStored() {
    // The empty alias makes the restart use the stored device name.
    return applyServerIdentity(m_settings, m_backend, std::nullopt, m_settings.state().port, m_errorToast,
                               m_alive.watch());
}

std::function<void(int)> SettingsPageFlow::networkSettingsStoredCallback() const {
    // Captures the notifier and copies of the ports instead of this, which is what lets the
    // callback outlive the page. The port passed to it is ignored in favour of the stored one.
    SettingsNotifier* settings = &m_settings;
    return [settings, backend = m_backend, toast = m_errorToast, screen = m_alive.watch()](int) {
        // Started and left to run; the stored port is read when it starts.
        QCoro::Task<> restart =
            applyServerIdentity(*settings, backend, std::nullopt, settings->state().port, toast, screen);
    };
}

QString SettingsPageFlow::themeSubtitle() const {
    return m_texts().text(themeModeKey(m_settings.state().themeMode));
}

QString SettingsPageFlow::accentSubtitle() const {
    return m_texts().text(accentSourceKey(m_settings.state().primaryColor));
}

ArgbColor SettingsPageFlow::accentColor(std::optional<ArgbColor> systemAccent) const {
    return seedColor(m_settings.state().primaryColor, systemAccent);
}

QCoro::Task<> SettingsPageFlow::checkWakeOnLan() {
    const Lifetime screen = m_alive.watch();
    // Numbers the checks so that only the newest may fill the card: if check 1 answers after check
    // 2 has started, 1 no longer equals 2 and its result is dropped. The lifetime is tested first
    // because the counter is a member.
    const int generation = ++m_wolGeneration;
    m_wol.reset();
    // A local copy keeps the callable alive while its task is awaited, even if the page goes away.
    const auto query = m_backend.queryWakeOnLanStatus;
    const WakeOnLanStatusResult result = co_await query();
    // A later "Check again" owns the card now.
    if (alive(screen) && generation == m_wolGeneration) {
        m_wol = result;
    }
}

} // namespace tavrimex
