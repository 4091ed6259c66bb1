/*
 * Puts the flows of the settings page and its two dialogs behind QObjects that QML can bind to.
 * Actions start a coroutine of the flow and return at once; results come back as change signals,
 * mostly through the settings notifier's changed signal, so the settings values are read from the
 * notifier's state and not copied here. Coroutines that report back to a model carry a watch on
 * its lifetime token and stay silent once it has died. The network dialog differs in that it edits
 * its own set of fields until save is called.
 */
#include "ui/settings/settings_view_models.h"

#include "core/history/power_history_notifier.h"
#include "core/settings/settings_notifier.h"
#include "i18n/duration_format.h"
#include "translations.h"

#include <QPointer>

namespace tavrimex {

namespace {
// Started and left to run: the flow holds what it needs and checks its screen's token.
void start(QCoro::Task<> task) {
    // The handle is dropped at the end of this function, which detaches a QCoro task without
    // stopping it.
    QCoro::Task<> running = std::move(task);
}

QCoro::Task<> thenNotify(QCoro::Task<> task, LifetimeToken::Watch token, std::function<void()> notify) {
    co_await task;
    // The callback may hold a bare pointer to the model, as the one from checkWakeOnLan does, so
    // it must not run once the token says the model is gone.
    if (token.alive()) {
        notify();
    }
}
} // namespace

// The text source is copied into the flow and then moved into m_texts. Members are initialised in
// the order the class declares them, so m_page has to be declared before m_texts, or the flow
// would copy an emptied source.
SettingsPageViewModel::SettingsPageViewModel(SettingsNotifier& settings, TextSource texts,
                                             SettingsPagePorts backend, TextInputDialogFn textInput,
                                             ToastFn errorToast, std::optional<ArgbColor> systemAccent,
                                             QObject* parent)
    : QObject(parent), m_page(std::make_unique<SettingsPageFlow>(
                           settings, texts, std::move(backend), std::move(textInput), std::move(errorToast))),
      m_texts(std::move(texts)), m_systemAccent(systemAccent) {
    // Any change in the settings raises settingsChanged as a whole; there is no signal for each
    // single value.
    connect(&settings, &StateHolder::changed, this, &SettingsPageViewModel::settingsChanged);
    // The language row follows the stored tag.
    connect(&settings, &StateHolder::changed, this, &SettingsPageViewModel::languageChanged);
}

SettingsPageViewModel::~SettingsPageViewModel() = default;

void SettingsPageViewModel::setReadPorts(ReadPorts ports) {
    // The old history is disconnected before it is replaced. Otherwise a second call would leave
    // its signals arriving here, and passing the same history twice would report each change
    // twice.
    if (m_sources.history) {
        disconnect(m_sources.history, nullptr, this, nullptr);
    }
    m_sources = std::move(ports);
    if (m_sources.history) {
        connect(m_sources.history, &StateHolder::changed, this, &SettingsPageViewModel::historyChanged);
    }
    // refresh does not cover the history, so historyChanged is emitted separately to make the
    // views read historyEmpty again from the new source.
    refresh();
    emit historyChanged();
}

const SettingsState& SettingsPageViewModel::state() const {
    return m_page->settings().state();
}

QString SettingsPageViewModel::deviceName() const {
    return state().deviceName;
}
int SettingsPageViewModel::port() const {
    return state().port;
}
int SettingsPageViewModel::historyDepth() const {
    return state().historyDepth;
}
QString SettingsPageViewModel::historyDepthText() const {
    // Formatted through the current texts for display, while historyDepth stays a plain number.
    // The text can change with the language although the depth does not.
    return withLanguageDigits(m_texts(), QString::number(historyDepth()));
}
// The two lists name the modes in the same order.
static_assert(int(SettingsPageViewModel::ThemeMode::System) == int(AppThemeMode::system) &&
              int(SettingsPageViewModel::ThemeMode::Light) == int(AppThemeMode::light) &&
              int(SettingsPageViewModel::ThemeMode::Dark) == int(AppThemeMode::dark));

SettingsPageViewModel::ThemeMode SettingsPageViewModel::themeMode() const {
    // The cast is valid only because the assertion above keeps both enums at the same values.
    return ThemeMode(state().themeMode);
}

QString SettingsPageViewModel::languageSubtitle() const {
    const std::optional<QString>& tag = state().locale;
    if (!tag) {
        return m_texts().text(QStringLiteral("settingsTab.languageChoice.system"));
    }
    // With a stored tag but no read ports set yet, the subtitle is empty; setReadPorts then
    // signals languageChanged so that it is read again.
    return m_sources.languageName ? m_sources.languageName(*tag) : QString();
}

bool SettingsPageViewModel::historyEmpty() const {
    // Without a history source the page reports an empty history.
    return !m_sources.history || m_sources.history->state().isEmpty();
}

bool SettingsPageViewModel::restartNeeded() const {
    // This is the value cached by the last refresh. A reset done elsewhere shows only after
    // refresh has run again.
    return m_restartNeeded;
}

QString SettingsPageViewModel::wolTitle() const {
    // The card supplies a translation key and the text is looked up at each read, so a language
    // change needs only a signal, not a new check.
    return m_texts().text(m_page->wakeOnLanCard().titleKey);
}
QString SettingsPageViewModel::wolMessage() const {
    return m_texts().text(m_page->wakeOnLanCard().messageKey);
}
QString SettingsPageViewModel::wolIconFont() const {
    return m_page->wakeOnLanCard().materialDesignIcons ? QStringLiteral("MDI") : QStringLiteral("MI");
}

void SettingsPageViewModel::editDeviceName() {
    start(m_page->editDeviceName());
}
void SettingsPageViewModel::editHistoryDepth() {
    start(m_page->editHistoryDepth());
}
void SettingsPageViewModel::selectThemeMode(ThemeMode mode) {
    // A QML caller can pass a number that is no member of the enum; it is ignored here before the
    // cast could carry it into the settings.
    if (mode != ThemeMode::System && mode != ThemeMode::Light && mode != ThemeMode::Dark) {
        return;
    }
    start(m_page->selectThemeMode(AppThemeMode(mode)));
}
void SettingsPageViewModel::cycleThemeMode() {
    start(m_page->cycleThemeMode());
}
void SettingsPageViewModel::setWakeOnLan(bool on) {
    start(m_page->setWakeOnLan(on));
}
void SettingsPageViewModel::setAutostart(bool on) {
    start(m_page->setAutostart(on));
}
void SettingsPageViewModel::setConfirmPowerActions(bool on) {
    // This switch and the ones below write straight to the settings notifier. Wake-on-LAN and
    // autostart above go through the page's flow instead.
    start(m_page->settings().setConfirmPowerActions(on));
}
void SettingsPageViewModel::setSaveHistory(bool on) {
    start(m_page->settings().setSaveHistory(on));
}
void SettingsPageViewModel::setHideUnpaired(bool on) {
    start(m_page->settings().setHideUnpaired(on));
}
void SettingsPageViewModel::setBlockUnpaired(bool on) {
    start(m_page->settings().setBlockUnpaired(on));
}
void SettingsPageViewModel::setCloseToTray(bool on) {
    start(m_page->settings().setCloseToTray(on));
}
void SettingsPageViewModel::checkWakeOnLan() {
    // Calling the check already runs it up to its first wait, so the signal after it lets the
    // views read the card as the started check left it. The second signal follows when the check
    // has ended.
    auto check = m_page->checkWakeOnLan();
    emit wakeOnLanChanged();
    start(thenNotify(std::move(check), m_alive.watch(), [this] { emit wakeOnLanChanged(); }));
}

void SettingsPageViewModel::refresh() {
    // Without a resetDone callback no restart is needed. The restart signal is sent only when the
    // answer changes, while the signals below go out on each refresh.
    const bool needed = m_sources.resetDone && m_sources.resetDone();
    if (needed != m_restartNeeded) {
        m_restartNeeded = needed;
        emit restartNeededChanged();
    }
    // The texts read from the catalogue follow a language change.
    emit languageChanged();
    emit settingsChanged();
    emit wakeOnLanChanged();
}

NetworkSettingsDialogViewModel::NetworkSettingsDialogViewModel(SettingsNotifier& settings, TextSource texts,
                                                               SettingsPagePorts backend, ToastFn errorToast,
                                                               std::function<void(int)> stored,
                                                               QObject* parent)
    : QObject(parent),
      m_dialog(settings, std::move(texts), std::move(backend), std::move(errorToast), std::move(stored)) {}

NetworkSettingsDialogViewModel::~NetworkSettingsDialogViewModel() = default;

// Both arguments must agree on T, so a text setter cannot be pointed at a bool field. Setting an
// equal value emits nothing, which stops a two-way binding between a control and its field from
// looping. All six fields share the one fieldsChanged signal.
template <typename T>
void NetworkSettingsDialogViewModel::setField(T NetworkDialogFields::*field, const T& value) {
    if (m_dialog.fields.*field == value) {
        return;
    }
    m_dialog.fields.*field = value;
    emit fieldsChanged();
}

void NetworkSettingsDialogViewModel::setPort(const QString& text) {
    // The text is kept as typed, even when it is no valid port, so the user can pass through
    // unfinished input while editing.
    setField(&NetworkDialogFields::port, text);
}
void NetworkSettingsDialogViewModel::setMulticast(const QString& text) {
    setField(&NetworkDialogFields::multicast, text);
}
void NetworkSettingsDialogViewModel::setIpRange(const QString& text) {
    setField(&NetworkDialogFields::ipRange, text);
}
void NetworkSettingsDialogViewModel::setMulticastScan(bool on) {
    setField(&NetworkDialogFields::multicastScan, on);
}
void NetworkSettingsDialogViewModel::setMdnsScan(bool on) {
    setField(&NetworkDialogFields::mdnsScan, on);
}
void NetworkSettingsDialogViewModel::setFullNetScan(bool on) {
    setField(&NetworkDialogFields::fullNetScan, on);
}

namespace {
// Plain functions, not lambda coroutines: GCC 12 mishandles the captures of those.
QCoro::Task<> saveThenReport(QCoro::Task<int> save, LifetimeToken::Watch token,
                             QPointer<NetworkSettingsDialogViewModel> model) {
    const int port = co_await save;
    // The dialog may have closed while the save was waiting; then only the report is dropped,
    // since there is no model left to receive it.
    if (token.alive() && model) {
        model->saveEnded(port);
    }
}
QCoro::Task<> firewallThenReport(QCoro::Task<FirewallResult> update, LifetimeToken::Watch token,
                                 QPointer<NetworkSettingsDialogViewModel> model) {
    // The platform's step logs its own outcome; the flow shows what the user must read.
    const FirewallResult result = co_await update;
    // Both the outcome and its reason are passed on, so the view can react to a failed update as
    // well as to a successful one.
    if (token.alive() && model) {
        emit model->firewallAnswered(result.ok, result.reason);
    }
}
} // namespace

void NetworkSettingsDialogViewModel::save() {
    if (m_saving) {
        return;
    }
    // The flag is set before the task is made because the task starts running at once. If the save
    // ended without waiting, saveEnded would clear the flag first, and setting it afterwards would
    // block all later saves.
    m_saving = true;
    emit savingChanged();
    start(saveThenReport(m_dialog.save(), m_alive.watch(), this));
}

void NetworkSettingsDialogViewModel::saveEnded(int port) {
    // The flag is cleared and announced before saved is emitted, so a handler of saved already
    // sees the model as idle and may start another save.
    m_saving = false;
    emit savingChanged();
    emit saved(port);
}

void NetworkSettingsDialogViewModel::updateFirewallRules() {
    start(firewallThenReport(m_dialog.updateFirewallRules(), m_alive.watch(), this));
}

PrimaryColorDialogViewModel::PrimaryColorDialogViewModel(SettingsNotifier& settings,
                                                         std::optional<ArgbColor> systemAccent,
                                                         QObject* parent)
    : QObject(parent), m_dialog(settings, systemAccent) {
    // A picked colour reaches the views through the settings: the flow changes them and this
    // connection announces it.
    connect(&settings, &StateHolder::changed, this, &PrimaryColorDialogViewModel::colorChanged);
}

PrimaryColorDialogViewModel::~PrimaryColorDialogViewModel() = default;

QVariantList PrimaryColorDialogViewModel::swatches() const {
    QVariantList out;
    // The colours are put into a QVariantList, in palette order, because QML can use that as a
    // model or an array.
    for (const ArgbColor& color : accentSwatches()) {
        out << rgbOf(color);
    }
    return out;
}

void PrimaryColorDialogViewModel::pick(int rgb) {
    // QML passes the colour as a signed int. The cast and the mask keep its low 24 bits and the
    // alpha is set to opaque, so 0xE64A19 becomes 0xFFE64A19 and -1 becomes opaque white.
    start(m_dialog.pick(ArgbColor{0xFF000000u | (quint32(rgb) & 0xFFFFFFu)}));
}
bool PrimaryColorDialogViewModel::pickHex(const QString& text) {
    const std::optional<ArgbColor> color = colorFromHex(text);
    // Unreadable text such as "E64A1", with five digits, returns false and leaves the chosen
    // colour alone. True means that the pick was started, not that it has been stored.
    if (!color) {
        return false;
    }
    start(m_dialog.pick(*color));
    return true;
}
void PrimaryColorDialogViewModel::toggleDynamic() {
    start(m_dialog.toggleDynamic());
}
void PrimaryColorDialogViewModel::cancel() {
    // Cancelling is a task of the flow as well, so it may still be running when this returns.
    start(m_dialog.cancel());
}

} // namespace tavrimex
