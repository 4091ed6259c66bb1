/*
 * Turns property reads and commands from the bound screens into calls on the flow objects. The
 * settings getters read through to the current state and cache nothing, so one change signal from
 * the settings serves them all. Commands start a flow and return without waiting for it. The
 * wake-on-LAN check announces itself, because its result lives in the page and not in the
 * settings.
 */
#include "ui/viewmodels/settings/settings_view_models.h"

#include "core/settings/settings_notifier.h"
#include "translations.h"

namespace tavrimex {

namespace {
// Started and left to run: the flow holds what it needs and checks its screen's token.
void start(QCoro::Task<> task) {
    // The local ends at the closing brace, yet the work goes on: QCoro lets a coroutine run to its
    // end after its task object is gone.
    QCoro::Task<> running = std::move(task);
}

// The token is checked because notify reaches into the view model, which may be destroyed during
// the wait. Everything is passed by value and so lives in this coroutine's frame.
QCoro::Task<> thenNotify(QCoro::Task<> task, LifetimeToken::Watch token, std::function<void()> notify) {
    co_await task;
    if (token.alive()) {
        notify();
    }
}
} // namespace

// m_page is declared before m_texts and so is built first; that is why it gets a copy of texts and
// only m_texts takes it by move. The other way round the page would be left with a moved-from
// source.
SettingsPageViewModel::SettingsPageViewModel(SettingsNotifier& settings, TextSource texts,
                                             SettingsPageBackend backend, TextInputDialogFn textInput,
                                             ToastFn errorToast, std::optional<ArgbColor> systemAccent,
                                             QObject* parent)
    : QObject(parent), m_page(std::make_unique<SettingsPage>(settings, texts, std::move(backend),
                                                             std::move(textInput), std::move(errorToast))),
      m_texts(std::move(texts)), m_systemAccent(systemAccent) {
    connect(&settings, &StateHolder::changed, this, &SettingsPageViewModel::settingsChanged);
    // The first check starts right away, so the card fills without a command from the user.
    checkWakeOnLan();
}

SettingsPageViewModel::~SettingsPageViewModel() = default;

QString SettingsPageViewModel::deviceName() const {
    return m_page->settings().state().deviceName;
}
int SettingsPageViewModel::port() const {
    return m_page->settings().state().port;
}
int SettingsPageViewModel::historyDepth() const {
    return m_page->settings().state().historyDepth;
}
int SettingsPageViewModel::themeMode() const {
    return int(m_page->settings().state().themeMode);
}
QString SettingsPageViewModel::wolTitle() const {
    return m_texts().text(m_page->wakeOnLanCard().titleKey);
}
QString SettingsPageViewModel::wolMessage() const {
    return m_texts().text(m_page->wakeOnLanCard().messageKey);
}

void SettingsPageViewModel::editDeviceName() {
    start(m_page->editDeviceName());
}
void SettingsPageViewModel::editHistoryDepth() {
    start(m_page->editHistoryDepth());
}
void SettingsPageViewModel::selectThemeMode(int mode) {
    // The number arrives as a plain int from the screen; values such as -1 or 3 are ignored before
    // the cast to the enum.
    if (mode < int(AppThemeMode::system) || mode > int(AppThemeMode::dark)) {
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
void SettingsPageViewModel::checkWakeOnLan() {
    // The call already runs the flow up to its first wait, which clears the old result. The first
    // signal therefore shows the card without a result and the second one, sent when the query has
    // ended, shows the outcome.
    auto check = m_page->checkWakeOnLan();
    emit wakeOnLanChanged();
    start(thenNotify(std::move(check), m_alive.watch(), [this] { emit wakeOnLanChanged(); }));
}

PrimaryColorDialogViewModel::PrimaryColorDialogViewModel(SettingsNotifier& settings,
                                                         std::optional<ArgbColor> systemAccent,
                                                         QObject* parent)
    : QObject(parent), m_dialog(settings, systemAccent) {
    // Commands here store their colour in the settings, and it is the settings' own signal that
    // brings the new value back to the screen.
    connect(&settings, &StateHolder::changed, this, &PrimaryColorDialogViewModel::colorChanged);
}

PrimaryColorDialogViewModel::~PrimaryColorDialogViewModel() = default;

void PrimaryColorDialogViewModel::pick(quint32 argb) {
    start(m_dialog.pick(ArgbColor{argb}));
}
void PrimaryColorDialogViewModel::toggleDynamic() {
    start(m_dialog.toggleDynamic());
}
void PrimaryColorDialogViewModel::cancel() {
    start(m_dialog.cancel());
}

} // namespace tavrimex
