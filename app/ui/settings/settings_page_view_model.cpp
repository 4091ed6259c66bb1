/*
 * Exposes the settings page to the UI. Getters read the stored state or the flow's card at each
 * call, so little is cached here, and commands start a flow or a store write as a detached task.
 * The page redraws through signals: store changes raise the settings and language signals, while
 * refresh covers what has no signal of its own.
 */
#include "ui/settings/settings_page_view_model.h"

#include "core/async/detach.h"
#include "core/history/power_history_notifier.h"
#include "core/settings/settings_notifier.h"
#include "i18n/duration_format.h"
#include "translations.h"

namespace tavrimex {

namespace {
// The watch is checked after the await because notify captures the view model, which may be
// destroyed by then. If the task throws, notify is not run.
QCoro::Task<> thenNotify(QCoro::Task<> task, LifetimeToken::Watch token, std::function<void()> notify) {
    co_await task;
    if (token.alive()) {
        notify();
    }
}
} // namespace

// The flow gets a copy of texts before the member initialiser moves it; this relies on m_page
// being declared ahead of m_texts.
SettingsPageViewModel::SettingsPageViewModel(SettingsNotifier& settings, TextSource texts,
                                             SettingsPagePorts backend, TextInputDialogFn textInput,
                                             ToastFn errorToast, std::optional<ArgbColor> systemAccent,
                                             QObject* parent)
    : QObject(parent), m_page(std::make_unique<SettingsPageFlow>(
                           settings, texts, std::move(backend), std::move(textInput), std::move(errorToast))),
      m_texts(std::move(texts)), m_systemAccent(systemAccent) {
    connect(&settings, &StateHolder::changed, this, &SettingsPageViewModel::settingsChanged);
    // The language row follows the stored tag.
    connect(&settings, &StateHolder::changed, this, &SettingsPageViewModel::languageChanged);
}

SettingsPageViewModel::~SettingsPageViewModel() = default;

void SettingsPageViewModel::setReadPorts(ReadPorts ports) {
    // Drops the connection to the former history first; otherwise setting the same one twice would
    // emit historyChanged twice for each change.
    if (m_sources.history) {
        disconnect(m_sources.history, nullptr, this, nullptr);
    }
    m_sources = std::move(ports);
    if (m_sources.history) {
        connect(m_sources.history, &StateHolder::changed, this, &SettingsPageViewModel::historyChanged);
    }
    // The new ports may change the language name and the restart flag, so those are read again at
    // once.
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
    return withLanguageDigits(m_texts(), QString::number(historyDepth()));
}
// The two lists name the modes in the same order.
static_assert(int(SettingsPageViewModel::ThemeMode::System) == int(AppThemeMode::system) &&
              int(SettingsPageViewModel::ThemeMode::Light) == int(AppThemeMode::light) &&
              int(SettingsPageViewModel::ThemeMode::Dark) == int(AppThemeMode::dark));

SettingsPageViewModel::ThemeMode SettingsPageViewModel::themeMode() const {
    // The plain cast holds only while both enums share their values, which the assertion above
    // enforces at compile time.
    return ThemeMode(state().themeMode);
}

QString SettingsPageViewModel::languageSubtitle() const {
    const std::optional<QString>& tag = state().locale;
    // No stored tag means the device language is followed. With a tag but no languageName port,
    // the subtitle is empty.
    if (!tag) {
        return m_texts().text(QStringLiteral("settingsTab.languageChoice.system"));
    }
    return m_sources.languageName ? m_sources.languageName(*tag) : QString();
}

bool SettingsPageViewModel::historyEmpty() const {
    // A missing history counts as empty.
    return !m_sources.history || m_sources.history->state().isEmpty();
}

bool SettingsPageViewModel::restartNeeded() const {
    return m_restartNeeded;
}

QString SettingsPageViewModel::wolTitle() const {
    return m_texts().text(m_page->wakeOnLanCard().titleKey);
}
QString SettingsPageViewModel::wolMessage() const {
    return m_texts().text(m_page->wakeOnLanCard().messageKey);
}
QUrl SettingsPageViewModel::wolIconSource() const {
    // The card is built once here so that the font and the icon come from the same state.
    const WolCardView card = m_page->wakeOnLanCard();
    return iconUrl(card.iconFont, card.icon);
}

void SettingsPageViewModel::editDeviceName() {
    detach(m_page->editDeviceName());
}
void SettingsPageViewModel::editHistoryDepth() {
    detach(m_page->editHistoryDepth());
}
void SettingsPageViewModel::selectThemeMode(ThemeMode mode) {
    // An enum argument can carry a number outside its list, such as 7, which the cast below would
    // otherwise pass on to the store.
    if (mode != ThemeMode::System && mode != ThemeMode::Light && mode != ThemeMode::Dark) {
        return;
    }
    detach(m_page->selectThemeMode(AppThemeMode(mode)));
}
void SettingsPageViewModel::cycleThemeMode() {
    detach(m_page->cycleThemeMode());
}
void SettingsPageViewModel::setWakeOnLan(bool on) {
    detach(m_page->setWakeOnLan(on));
}
void SettingsPageViewModel::setAutostart(bool on) {
    detach(m_page->setAutostart(on));
}
void SettingsPageViewModel::setConfirmPowerActions(bool on) {
    // This switch and the four after it need no step beyond the store write, so they bypass the
    // flow object.
    detach(m_page->settings().setConfirmPowerActions(on));
}
void SettingsPageViewModel::setSaveHistory(bool on) {
    detach(m_page->settings().setSaveHistory(on));
}
void SettingsPageViewModel::setHideUnpaired(bool on) {
    detach(m_page->settings().setHideUnpaired(on));
}
void SettingsPageViewModel::setBlockUnpaired(bool on) {
    detach(m_page->settings().setBlockUnpaired(on));
}
void SettingsPageViewModel::setCloseToTray(bool on) {
    detach(m_page->settings().setCloseToTray(on));
}
void SettingsPageViewModel::checkWakeOnLan() {
    // QCoro tasks start running when called, so the old result is already cleared when the first
    // signal goes out. The card is thus redrawn twice: once without a result and once after the
    // check ends.
    auto check = m_page->checkWakeOnLan();
    emit wakeOnLanChanged();
    detach(thenNotify(std::move(check), m_alive.watch(), [this] { emit wakeOnLanChanged(); }));
}

void SettingsPageViewModel::refresh() {
    // An unset resetDone port counts as no reset. The flag is cached so that its signal goes out
    // only when the answer changes.
    const bool needed = m_sources.resetDone && m_sources.resetDone();
    if (needed != m_restartNeeded) {
        m_restartNeeded = needed;
        emit restartNeededChanged();
    }
    // The texts read from the catalogue follow a language change.
    emit languageChanged();
    // The theme and accent subtitles and the depth's digits depend on the language but are
    // notified by settingsChanged; the Wake-on-LAN texts likewise need their own signal.
    emit settingsChanged();
    emit wakeOnLanChanged();
}

} // namespace tavrimex
