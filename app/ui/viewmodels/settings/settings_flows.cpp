/*
 * Runs the actions behind the settings page, its dialogs and the welcome wizard as coroutines. A
 * screen object may be destroyed while one of its flows waits, so a flow copies the callbacks it
 * needs later before it first suspends, and takes a Lifetime watch where it must touch the screen
 * again. After resuming, members and toasts are used only if that watch is still alive, while
 * stores already begun go on. Settings and persistence are held by reference and must outlive the
 * flows. Device name and network changes meet in applyServerIdentity, which restarts the server
 * and then device discovery.
 */
#include "ui/viewmodels/settings/settings_flows.h"

#include "core/async/exception_text.h"
#include "core/persistence/persistence_service.h"
#include "core/settings/settings_notifier.h"
#include "i18n/translation_export.h"
#include "translations.h"

#include <QCoroTimer>

#include <cmath>
#include <exception>

namespace tavrimex {

namespace {
// The source is called for each lookup and no table is kept, so a label follows whatever the
// source returns at that moment.
QString say(const TextSource& texts, const char* key) {
    return texts().text(QString::fromLatin1(key));
}
} // namespace

namespace {
// The wait is taken by value, so it lives in the coroutine's own frame for as long as the sleep
// lasts.
QCoro::Task<> sleepFor(std::chrono::milliseconds wait) {
    co_await QCoro::sleepFor(wait);
}
} // namespace

DelayFn realDelay() {
    return [](std::chrono::milliseconds wait) { return sleepFor(wait); };
}

// Restarts the server under a name and port, either of which may be left out to use the stored
// one: a renamed device passes its name and no port, so the stored port stays in use. The
// parameters are taken by value because callers may be gone before this ends. The screen watch
// guards only the toast; the restart itself finishes without the screen.
QCoro::Task<> applyServerIdentity(SettingsNotifier& settings, SettingsPageBackend backend,
                                  std::optional<QString> alias, std::optional<int> port, ToastFn errorToast,
                                  Lifetime screen) {
    // The failure is kept here and reported after the try block, so a failed restart ends in a
    // toast and is not thrown on to the awaiting caller.
    std::exception_ptr failure;
    try {
        const QString name = alias.value_or(settings.state().deviceName);
        const int tcp = port.value_or(settings.state().port);
        const std::optional<RestartedServer> running = co_await backend.restartServerWith(name, tcp);
        // Without a running server nothing is written back, but the discovery steps below still
        // run.
        if (running) {
            // The server may have replaced an empty name or a port it cannot use.
            co_await settings.setDeviceName(running->alias);
            co_await settings.setPort(running->port);
        }
        // The order matters: the old devices are cleared and the multicast restart has completed
        // before the scan starts. An exception in one step skips the ones after it.
        backend.resetNearbyDevices();
        co_await backend.restartMulticast();
        backend.startLightScan();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && alive(screen)) {
        const QString text = exceptionText(failure);
        errorToast(text.isEmpty() ? QStringLiteral("unknown error") : text);
    }
}

SettingsPage::SettingsPage(SettingsNotifier& settings, TextSource texts, SettingsPageBackend backend,
                           TextInputDialogFn textInput, ToastFn errorToast)
    : m_settings(settings), m_texts(std::move(texts)), m_backend(std::move(backend)),
      m_textInput(std::move(textInput)), m_errorToast(std::move(errorToast)) {}

SettingsPage::~SettingsPage() = default;

// Asks for a name, stores it and restarts the server with it. The name is stored first, so it
// remains stored if the restart fails, and applyServerIdentity may store it once more as the
// server reports it.
QCoro::Task<> SettingsPage::editDeviceName() {
    const Lifetime screen = m_alive.watch();
    SettingsNotifier& settings = m_settings;
    SettingsPageBackend backend = m_backend;
    ToastFn toast = m_errorToast;
    // Copied: the page may be destroyed while the dialog is open.
    const TextInputDialogFn input = m_textInput;
    const std::optional<QString> typed =
        co_await input(say(m_texts, "settingsTab.deviceName"), settings.state().deviceName, false);
    // The state is read again here because the name may have changed while the dialog was open. An
    // empty result ends the flow with nothing stored and no restart.
    const std::optional<QString> name =
        deviceNameToStore(typed, settings.state().deviceName, backend.serverRunning());
    if (!name) {
        co_return;
    }
    co_await settings.setDeviceName(*name);
    co_await applyServerIdentity(settings, std::move(backend), *name, std::nullopt, std::move(toast), screen);
}

// Needs no lifetime watch: after the dialog closes, only the local settings reference is used and
// nothing of the page.
QCoro::Task<> SettingsPage::editHistoryDepth() {
    SettingsNotifier& settings = m_settings;
    const TextInputDialogFn input = m_textInput;
    const std::optional<QString> typed = co_await input(say(m_texts, "settingsTab.historyDepth"),
                                                        QString::number(settings.state().historyDepth), true);
    // Input that gives no number, including a cancelled dialog, leaves the stored depth as it was.
    if (const std::optional<int> depth = historyDepthFromInput(typed)) {
        co_await settings.setHistoryDepth(*depth);
    }
}

QCoro::Task<> SettingsPage::selectThemeMode(AppThemeMode mode) {
    // Copied because the page may be gone after the store or the delay; m_settings is used only
    // before the first suspension.
    SettingsPageBackend backend = m_backend;
    co_await m_settings.setThemeMode(mode);
    // The window frame follows once the new theme is in effect.
    co_await backend.delay(std::chrono::milliseconds(500));
    // Asked after the delay and not before it, since the window can disappear during that half
    // second.
    if (backend.windowMounted()) {
        backend.applyWindowBrightness(mode);
    }
}

// Not a coroutine itself: the next mode is worked out from the stored one at the moment of the
// call, and the task of selectThemeMode is handed on.
QCoro::Task<> SettingsPage::cycleThemeMode() {
    return selectThemeMode(nextThemeMode(m_settings.state().themeMode));
}

QCoro::Task<> SettingsPage::setWakeOnLan(bool on) {
    SettingsPageBackend backend = m_backend;
    // The store completes before the republish begins, so code that reads the setting during the
    // republish finds the new value.
    co_await m_settings.setAllowWakeOnLan(on);
    co_await backend.republishOwnInfo();
}

QCoro::Task<> SettingsPage::setAutostart(bool on) {
    const Lifetime screen = m_alive.watch();
    SettingsPageBackend backend = m_backend;
    ToastFn toast = m_errorToast;
    const TextSource texts = m_texts;
    co_await m_settings.setAutostart(on);
    // The choice is already stored at this point. A refusal by the system does not undo it and
    // only shows the toast, and that only while the page exists.
    const bool applied = co_await backend.applyAutoStart(on);
    if (!applied && alive(screen)) {
        toast(say(texts, "notifications.autostartFailed"));
    }
}

// No name is passed, so the restart keeps the stored one; the port is read at the moment of the
// call.
QCoro::Task<> SettingsPage::networkSettingsStored() {
    return applyServerIdentity(m_settings, m_backend, std::nullopt, m_settings.state().port, m_errorToast,
                               m_alive.watch());
}

// Gives the network dialog a callback that may outlive this page. It therefore captures copies, a
// watch and a pointer to the settings, but never the page itself; the settings object must still
// exist when it is called. The int argument is ignored in favour of the stored port.
std::function<void(int)> SettingsPage::networkSettingsStoredCallback() const {
    SettingsNotifier* settings = &m_settings;
    return [settings, backend = m_backend, toast = m_errorToast, screen = m_alive.watch()](int) {
        // Started and left to run; the stored port is read when it starts.
        QCoro::Task<> restart =
            applyServerIdentity(*settings, backend, std::nullopt, settings->state().port, toast, screen);
    };
}

QString SettingsPage::themeSubtitle() const {
    return m_texts().text(themeModeKey(m_settings.state().themeMode));
}

QString SettingsPage::accentSubtitle() const {
    return m_texts().text(accentSourceKey(m_settings.state().primaryColor));
}

// Worked out on each call from the stored colour and the given system accent, so there is no
// cached colour to keep in step.
ArgbColor SettingsPage::accentColor(std::optional<ArgbColor> systemAccent) const {
    return seedColor(m_settings.state().primaryColor, systemAccent);
}

// Runs the wake-on-LAN query and keeps only the newest answer. If a second check starts while the
// first waits, the counter goes from 1 to 2; the first answer then finds 1 against 2 and is
// dropped, whichever of them arrives first.
QCoro::Task<> SettingsPage::checkWakeOnLan() {
    const Lifetime screen = m_alive.watch();
    const int generation = ++m_wolGeneration;
    // The old result goes before the query starts, so a reader never sees it as the answer to the
    // new check.
    m_wol.reset();
    // A copy of the function object, because it must stay valid while the query runs even if the
    // page is destroyed.
    const auto query = m_backend.queryWakeOnLanStatus;
    const WakeOnLanStatusResult result = co_await query();
    // A later "Check again" owns the card now.
    if (alive(screen) && generation == m_wolGeneration) {
        m_wol = result;
    }
}

// Turns stored settings into the text and switches the dialog edits. A scan range that is not set
// becomes an empty field.
NetworkDialogFields networkDialogFieldsFrom(const SettingsState& state) {
    return {QString::number(state.port),
            multicastFieldText(state.multicastGroup, state.multicastPort),
            state.scanIpRange.value_or(QString()),
            state.multicastScan,
            state.mdnsScan,
            state.fullNetScan};
}

// The fields are a snapshot taken at construction: settings changed elsewhere afterwards do not
// show up in them, and save() writes the fields back as they stand.
NetworkSettingsDialog::NetworkSettingsDialog(SettingsNotifier& settings, TextSource texts,
                                             SettingsPageBackend backend, ToastFn errorToast,
                                             std::function<void(int)> stored)
    : fields(networkDialogFieldsFrom(settings.state())), m_settings(settings), m_texts(std::move(texts)),
      m_backend(std::move(backend)), m_errorToast(std::move(errorToast)), m_stored(std::move(stored)) {}

NetworkSettingsDialog::~NetworkSettingsDialog() = default;

// Stores the dialog's fields one after another and then tells the listener. The stores are
// separate steps and not one transaction. The returned port is the one parsed from the field,
// while the listener gets the port found in the settings after the stores.
QCoro::Task<int> NetworkSettingsDialog::save() {
    // Everything the rest needs is copied out: the dialog may be gone before the stores end.
    const Lifetime dialog = m_alive.watch();
    SettingsNotifier& settings = m_settings;
    const NetworkDialogFields typed = fields;
    const TextSource texts = m_texts;
    ToastFn toast = m_errorToast;
    std::function<void(int)> stored = m_stored;

    // All the text is parsed from the copy before the first store, so edits made while saving
    // cannot mix into this run.
    const int port = tcpPortFromField(typed.port);
    const MulticastField multicast = multicastFromField(typed.multicast);
    const IpRangeField range = ipRangeFromField(typed.ipRange);
    co_await settings.setPort(port);
    co_await settings.setMulticastGroup(multicast.group);
    co_await settings.setMulticastPort(multicast.port);
    co_await settings.setMulticastScan(typed.multicastScan);
    co_await settings.setMdnsScan(typed.mdnsScan);
    co_await settings.setFullNetScan(typed.fullNetScan);
    // An invalid range holds back only itself: the earlier range stays stored, while the port,
    // multicast and scan switches above are already saved.
    if (!range.valid) {
        if (alive(dialog)) {
            toast(say(texts, "networkSettings.invalidIpRange"));
        }
    } else {
        co_await settings.setScanIpRange(range.range);
    }
    // Called last, so a restart begun here reads the new values. It runs after an invalid range as
    // well, because the other settings have changed by then.
    if (stored) {
        stored(settings.state().port);
    }
    co_return port;
}

QCoro::Task<FirewallResult> NetworkSettingsDialog::updateFirewallRules() {
    // The texts as typed, not the stored settings; copied, as the dialog may close meanwhile.
    const Lifetime dialog = m_alive.watch();
    const auto update = m_backend.updateFirewallRules;
    const QString port = fields.port;
    const QString multicast = fields.multicast;
    const TextSource texts = m_texts;
    const ToastFn toast = m_errorToast;
    // The result goes back to the caller in each case; the toast is an extra for the unsupported
    // one.
    const FirewallResult result = co_await update(port, multicast);
    // Windows answers in the elevated window it opens; a system without the step has no window,
    // so the user reads here that nothing was changed, and which ports to open by hand.
    if (result.unsupported && alive(dialog) && toast) {
        toast(texts().text(
            QStringLiteral("networkSettings.firewallUnsupported"),
            {{QStringLiteral("tcp"), result.ports.tcp}, {QStringLiteral("udp"), result.ports.udp}}));
    }
    co_return result;
}

NetworkLogPage::NetworkLogPage(PersistenceService& persistence, TextSource texts, ConfirmDialogFn confirm)
    : m_persistence(persistence), m_texts(std::move(texts)), m_confirm(std::move(confirm)) {}

NetworkLogPage::~NetworkLogPage() = default;

// The entries fill the struct by position and each is a QString, so two swapped lines would still
// compile and only show up as wrong labels.
DiagnosticsLabels NetworkLogPage::labels() const {
    return {say(m_texts, "settingsTab.deviceName"), say(m_texts, "networkLog.ip"),
            say(m_texts, "settingsTab.port"),       say(m_texts, "networkLog.os"),
            say(m_texts, "networkLog.commandLine"), say(m_texts, "networkLog.systemInfo"),
            say(m_texts, "networkLog.displays"),    say(m_texts, "settingsTab.title")};
}

// Works on its own copy of the facts, so the caller's stay unfiltered. Names are removed field by
// field before the text is put together; a new free-text field needs the same step here, or it
// would reach the text unchanged.
QString NetworkLogPage::diagnostics(DiagnosticsFacts facts, const PrivateNames& names) const {
    facts.executablePath = withoutPrivateNames(facts.executablePath, names);
    for (QString& argument : facts.arguments) {
        argument = withoutPrivateNames(argument, names);
    }
    facts.systemInfo = withoutPrivateNames(facts.systemInfo, names);
    facts.displays = withoutPrivateNames(facts.displays, names);
    return diagnosticsText(labels(), facts);
}

QCoro::Task<> NetworkLogPage::resetSettingsStore() {
    const Lifetime page = m_alive.watch();
    PersistenceService& persistence = m_persistence;
    const ConfirmDialogFn confirm = m_confirm;
    const std::optional<bool> answer =
        co_await confirm(say(m_texts, "confirm.resetSettings"), say(m_texts, "confirm.resetWarning"));
    // Both "no" and a dialog closed without an answer stop the reset, since an empty optional also
    // differs from true. A page closed in the meantime stops it too.
    if (answer != true || !alive(page)) {
        co_return;
    }
    co_await persistence.reset();
}

bool NetworkLogPage::restartNeeded() const {
    return m_persistence.resetDone();
}

LanguageDialog::LanguageDialog(SettingsNotifier& settings, TextSource texts, QString assetDir,
                               std::function<void()> initTray, SaveFileDialogFn saveDialog,
                               ToastFn errorToast, std::function<void()> close)
    : m_settings(settings), m_texts(std::move(texts)), m_assetDir(std::move(assetDir)),
      m_initTray(std::move(initTray)), m_saveDialog(std::move(saveDialog)),
      m_errorToast(std::move(errorToast)), m_close(std::move(close)) {}

LanguageDialog::~LanguageDialog() = default;

namespace {
// Shared by the language dialog and the wizard. An empty function is allowed. An exception let
// through here would keep choose() from reaching its close step.
void initTrayIgnoringFailure(const std::function<void()>& initTray) {
    if (!initTray) {
        return;
    }
    try {
        initTray();
    } catch (...) {
        // The language changed either way; an old tray menu is the lesser harm.
    }
}
} // namespace

// Stores the language, rebuilds the tray and closes the dialog, in that order, so the tray is set
// up after the new language is stored. Without a locale the tag stays empty, and storedLocale()
// likewise returns nothing when no tag is stored.
QCoro::Task<> LanguageDialog::choose(std::optional<AppLocale> locale) {
    const Lifetime dialog = m_alive.watch();
    std::function<void()> initTray = m_initTray;
    std::function<void()> close = m_close;
    std::optional<QString> tag;
    if (locale) {
        tag = languageTag(*locale);
    }
    co_await m_settings.setLocale(tag);
    initTrayIgnoringFailure(initTray);
    if (alive(dialog) && close) {
        close();
    }
}

std::optional<AppLocale> LanguageDialog::storedLocale() const {
    // Only a tag that names one of the shipped languages can choose a file.
    const std::optional<QString>& tag = m_settings.state().locale;
    return tag ? appLocaleFromTag(*tag) : std::nullopt;
}

// Uses the same storedLocale() as the suggested name, so both refer to the same language.
QString LanguageDialog::exportAssetName() const {
    return translationAssetFileName(storedLocale());
}

QString LanguageDialog::exportSuggestedName() const {
    return suggestedTranslationFileName(m_texts(), storedLocale());
}

// The locale is taken once and the bytes are read before the save dialog opens. A language change
// made while the dialog is open therefore cannot pair one language's name with another's content.
// An unreadable asset ends the flow before any dialog appears.
QCoro::Task<> LanguageDialog::exportTranslationFile() {
    const Lifetime dialog = m_alive.watch();
    ToastFn toast = m_errorToast;
    const std::optional<AppLocale> locale = storedLocale();
    const std::optional<QByteArray> bytes = readTranslationAsset(m_assetDir, locale);
    if (!bytes) {
        co_return;
    }
    const SaveFileDialogFn saveDialog = m_saveDialog;
    const QString suggested = suggestedTranslationFileName(m_texts(), locale);
    const std::optional<QString> path = co_await saveDialog(suggested);
    if (!path) {
        co_return;
    }
    // The file is written even if the language dialog has closed by now, since the user has
    // already picked a path; only the error toast needs the dialog.
    const std::optional<QString> error = writeTranslationFile(*path, *bytes);
    if (error && alive(dialog)) {
        toast(*error);
    }
}

WelcomeWizard::WelcomeWizard(PersistenceService& persistence, SettingsNotifier& settings, AnimateFn animate,
                             std::function<void()> initTray, std::function<void()> finished)
    : m_persistence(persistence), m_settings(settings), m_animate(std::move(animate)),
      m_initTray(std::move(initTray)), m_finished(std::move(finished)) {}

WelcomeWizard::~WelcomeWizard() = default;

// On the last page the target equals kPageCount, which animateToPage refuses, so the call does
// nothing there.
QCoro::Task<> WelcomeWizard::next() {
    return animateToPage(m_page + 1, true);
}

// One move at a time: a call during an animation is dropped and not queued. From page 0, the
// targets 0 and -1 both return at once. m_page changes only after the animation, so until then it
// names the page being left.
QCoro::Task<> WelcomeWizard::animateToPage(int target, bool resetContent) {
    if (m_animating || target < 0 || target >= kPageCount || target == m_page) {
        co_return;
    }
    const Lifetime wizard = m_alive.watch();
    m_animating = true;
    try {
        // The copy keeps the function object alive if the wizard is destroyed during the
        // animation.
        const AnimateFn animate = m_animate;
        co_await animate(target, resetContent);
    } catch (...) {
    }
    // Reached after a failed animation as well, so the wizard still lands on the target. If the
    // flag stayed set, later moves would all be refused.
    if (alive(wizard)) {
        m_page = target;
        m_animating = false;
    }
}

// Decides what a wheel step means without moving anything: the caller gets the target page and
// whether the event was claimed.
WelcomeWizard::WheelOutcome WelcomeWizard::wheel(double dx, double dy, bool pointerOverPages,
                                                 bool contentAtTop) const {
    // Away from the pages, the wheel turns pages only while the content is scrolled to its top;
    // otherwise the event is left unclaimed.
    if (!pointerOverPages && !contentAtTop) {
        return {};
    }
    // The larger movement wins and a tie goes to the vertical one: dx 3 with dy -10 gives -10,
    // which means the previous page.
    const double delta = std::abs(dx) > std::abs(dy) ? dx : dy;
    if (delta == 0) {
        return {};
    }
    const int target = m_page + (delta > 0 ? 1 : -1);
    const bool exists = target >= 0 && target < kPageCount;
    WheelOutcome outcome;
    // During an animation the step is claimed but gets no target, so it is used up without effect.
    // Past the first or last page it is unclaimed unless an animation runs.
    outcome.claimed = exists || m_animating;
    if (exists && !m_animating) {
        outcome.targetPage = target;
    }
    return outcome;
}

// The share of the window one page takes: content 800 wide in a window of 1000 gives 0.704, and
// content 2000 wide gives 1.76, cut to 1. A window without width would mean a division by zero, so
// it gets the plain 0.88.
double WelcomeWizard::viewportFraction(double contentWidth, double windowWidth) {
    if (windowWidth <= 0) {
        return 0.88;
    }
    return std::clamp(contentWidth * 0.88 / windowWidth, 0.0, 1.0);
}

// Tells whether the fraction changed enough to act on; the first one is always taken. The
// comparison is with the last accepted value, so small drifts add up: after 0.7, 0.70006 is
// refused and 0.70012 accepted.
bool WelcomeWizard::takeViewportFraction(double fraction) {
    if (m_lastFraction && std::abs(*m_lastFraction - fraction) < 1e-4) {
        return false;
    }
    m_lastFraction = fraction;
    return true;
}

// Marks the welcome as completed and then calls the finished callback. A second call while the
// first is storing returns at once. A failed store clears the flag, so the user can try again, and
// is passed on to the caller without calling finished.
QCoro::Task<> WelcomeWizard::finish() {
    if (m_finishing) {
        co_return;
    }
    const Lifetime wizard = m_alive.watch();
    std::function<void()> finished = m_finished;
    m_finishing = true;
    try {
        co_await m_persistence.setWelcomeCompleted(true);
    } catch (...) {
        if (alive(wizard)) {
            m_finishing = false;
        }
        throw;
    }
    // The flag is cleared before finished() runs, because that callback may destroy the wizard; no
    // member is touched after it.
    if (alive(wizard)) {
        m_finishing = false;
    }
    if (finished) {
        finished();
    }
}

// Like the dialog's choose(), but with nothing to close, so no watch is needed: only the copied
// tray function is used after the store.
QCoro::Task<> WelcomeWizard::changeLocale(AppLocale locale) {
    std::function<void()> initTray = m_initTray;
    const std::optional<QString> tag = languageTag(locale);
    co_await m_settings.setLocale(tag);
    initTrayIgnoringFailure(initTray);
}

// m_opening keeps the colour stored when the dialog opened, or none, which is what cancel() goes
// back to.
PrimaryColorDialog::PrimaryColorDialog(SettingsNotifier& settings, std::optional<ArgbColor> systemAccent)
    : m_settings(settings), m_system(systemAccent), m_opening(settings.state().primaryColor) {}

ArgbColor PrimaryColorDialog::currentColor() const {
    return seedColor(m_settings.state().primaryColor, m_system);
}

// No stored colour is itself the "dynamic" state; there is no separate flag that could disagree
// with it.
bool PrimaryColorDialog::dynamicChecked() const {
    return !m_settings.state().primaryColor;
}

QCoro::Task<> PrimaryColorDialog::pick(ArgbColor color) {
    return m_settings.setPrimaryColor(color);
}

// Switching dynamic off stores the default colour and not the one used before dynamic was switched
// on, which is not remembered.
QCoro::Task<> PrimaryColorDialog::toggleDynamic() {
    if (m_settings.state().primaryColor) {
        return m_settings.setPrimaryColor(std::nullopt);
    }
    return m_settings.setPrimaryColor(ArgbColor{kDefaultPrimaryColor});
}

// pick() and toggleDynamic() store at once, so cancelling has to write the opening value back,
// including "no colour".
QCoro::Task<> PrimaryColorDialog::cancel() {
    return m_settings.setPrimaryColor(m_opening);
}

} // namespace tavrimex
