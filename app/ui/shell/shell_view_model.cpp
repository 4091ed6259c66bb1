/*
 * Keeps the window's selected tab, width class and server indicator consistent, and runs the
 * start-up and restart flows. Tab changes from the holder, the menus and the narrow layout all end
 * in select, the one place that writes the tab and emits its signals. A narrow window on settings
 * or about is handled in two steps: checkNarrowTab sets a pending flag and signals the view, which
 * later calls applyPendingPowerSwitch. The coroutines may outlive the view model, so they work on
 * copies and test m_alive before touching it again.
 */
#include "ui/shell/shell_view_model.h"

#include "translations.h"

#include <QLoggingCategory>
#include <QScopeGuard>

#include <array>
#include <exception>

Q_LOGGING_CATEGORY(lcShell, "tavrimex.ui.shell")

namespace tavrimex {

// Tabs are converted between the two enums and QML indexes by plain casts, so a reordering in
// either one must stop the build.
static_assert(int(ShellViewModel::Tab::PowerTab) == int(HomeTab::power) &&
                  int(ShellViewModel::Tab::HistoryTab) == int(HomeTab::history) &&
                  int(ShellViewModel::Tab::DevicesTab) == int(HomeTab::devices) &&
                  int(ShellViewModel::Tab::SettingsTab) == int(HomeTab::settings) &&
                  int(ShellViewModel::Tab::AboutTab) == int(HomeTab::about),
              "the QML tabs are the home tabs");

namespace {

constexpr int kTabCount = 5;

// Indexed by tab number, so the order has to follow HomeTab.
constexpr std::array<const char16_t*, kTabCount> kTabLabelKeys = {
    u"powerTab.title", u"historyTab.title", u"devicesTab.title", u"settingsTab.title", u"aboutTab.title",
};

bool validTab(int index) {
    return index >= 0 && index < kTabCount;
}

ConfirmRequest serverFailureSheet() {
    return ConfirmRequest{
        UiText{QStringLiteral("notifications.serverFailure"), {}},
        UiText{QStringLiteral("notifications.serverFailureHint"), {}},
        QStringLiteral("notifications.restartServer"),
        true,
    };
}

} // namespace

bool isNarrowWidth(double width) {
    // 699.5 is narrow and 700 is wide. The initial width of 0 also counts as narrow until the view
    // reports the real one.
    return width < kWideLayoutMinWidth;
}

ShellViewModel::ShellViewModel(HomeTabNotifier& homeTab, ShellServerSource server, ShellTextSource texts,
                               ShellPorts ports, QObject* parent)
    : QObject(parent), m_homeTab(homeTab), m_server(std::move(server)), m_texts(std::move(texts)),
      m_ports(std::move(ports)) {
    // Other screens may select a tab through the holder (a history shortcut, the post-frame
    // reset); the shell follows so both always agree.
    connect(&m_homeTab, &StateHolder::changed, this, [this] { select(m_homeTab.state()); });
    // The holder may report changes that leave the running answer as it was; comparing with the
    // last value keeps QML from being told when nothing flipped.
    connect(&m_server.changes, &StateHolder::changed, this, [this] {
        const bool failed = serverFailed();
        if (failed != m_lastServerFailed) {
            m_lastServerFailed = failed;
            emit serverFailedChanged();
        }
    });
}

ShellViewModel::~ShellViewModel() = default;

int ShellViewModel::bottomBarIndex() const {
    // Settings (3) and about (4) have no place in the bar, so power's index 0 is given for them.
    return int(m_tab) < kBottomBarTabCount ? int(m_tab) : 0;
}

ShellViewModel::ActionButton ShellViewModel::actionButton() const {
    switch (m_tab) {
    case HomeTab::power:
        return ActionButton::QuickOptions;
    case HomeTab::history:
        return m_historySelection ? ActionButton::None : ActionButton::ClearHistory;
    case HomeTab::devices:
        return ActionButton::AddDevice;
    case HomeTab::settings:
    case HomeTab::about:
        break;
    }
    return ActionButton::None;
}

bool ShellViewModel::serverFailed() const {
    // Before the start-up has finished, a server that is not yet running is no failure. After it,
    // a missing running function counts as not running.
    return m_initialized && !(m_server.running && m_server.running());
}

void ShellViewModel::setWindowWidth(double width) {
    if (width == m_width) {
        return;
    }
    // narrow is computed from m_width, so the old answer has to be taken before the width is
    // overwritten.
    const bool wasNarrow = narrow();
    m_width = width;
    emit windowWidthChanged();
    if (wasNarrow != narrow()) {
        emit narrowChanged();
    }
    checkNarrowTab();
}

void ShellViewModel::setHistorySelectionMode(bool selecting) {
    if (selecting == m_historySelection) {
        return;
    }
    m_historySelection = selecting;
    // Emitted on whatever tab is selected, because the historySelectionMode property uses this
    // signal too.
    emit actionButtonChanged();
}

QString ShellViewModel::tabLabel(int index) const {
    if (!validTab(index) || !m_texts) {
        return {};
    }
    return m_texts().text(QStringView(kTabLabelKeys[size_t(index)]));
}

void ShellViewModel::switchTab(int index) {
    if (!validTab(index)) {
        qCWarning(lcShell) << "ignoring a switch to tab" << index;
        return;
    }
    const auto tab = HomeTab(index);
    m_homeTab.dispatch(SetHomeTabAction{tab});
    // If the dispatch has already brought the change back through the holder's signal, this call
    // finds the tab equal and does nothing; otherwise it makes the shell follow.
    select(tab);
}

void ShellViewModel::menuSelected(int index, bool drawer) {
    if (drawer) {
        if (index == int(HomeTab::settings)) {
            emit pageRequested(Page::Settings);
        } else if (index == int(HomeTab::about)) {
            emit pageRequested(Page::About);
        } else {
            // The failure entry has no meaning in the drawer: index 5 lands here and switchTab
            // ignores it with a warning.
            switchTab(index);
        }
        return;
    }
    if (index == kServerFailureEntry) {
        restartServerFromIndicator();
        return;
    }
    switchTab(index);
}

void ShellViewModel::applyPendingPowerSwitch() {
    if (!m_powerSwitchPending) {
        return;
    }
    // Cleared even when no switch follows, or checkNarrowTab would return early from then on and
    // never ask again.
    m_powerSwitchPending = false;
    emit powerSwitchPendingChanged();
    // The window may have been widened again before the frame was laid out.
    if (narrow() && int(m_tab) >= kBottomBarTabCount) {
        switchTab(int(HomeTab::power));
    }
}

void ShellViewModel::firstFrameDrawn() {
    if (m_postFrameStarted) {
        return;
    }
    m_postFrameStarted = true;
    // The shell is passed as a parameter because parameters are copied into the coroutine frame,
    // whereas a capture would die with the temporary lambda at the end of this statement.
    [](ShellViewModel* self) -> QCoro::Task<> { co_await self->runPostFrame(); }(this);
}

void ShellViewModel::restartServerFromIndicator() {
    [](ShellViewModel* self) -> QCoro::Task<> { co_await self->confirmAndRestartServer(); }(this);
}

void ShellViewModel::retranslate() {
    emit titleChanged();
}

QCoro::Task<> ShellViewModel::runPostFrame() {
    std::weak_ptr<bool> alive = m_alive;
    // Copied so that the function being awaited stays alive even if the view model is destroyed
    // meanwhile.
    auto startup = m_ports.runPostFrameStartup;
    // Also set here, so that a direct call to runPostFrame keeps a later firstFrameDrawn from
    // starting it again.
    m_postFrameStarted = true;
    m_homeTab.dispatch(SetHomeTabAction{HomeTab::power});
    try {
        if (startup) {
            co_await startup();
        }
    } catch (const std::exception& e) {
        qCWarning(lcShell) << "the start-up after the first frame failed:" << e.what();
        co_return;
    }
    if (!alive.expired()) {
        setInitialized();
    }
}

QCoro::Task<> ShellViewModel::confirmAndRestartServer() {
    std::weak_ptr<bool> alive = m_alive;
    // Copied: the view model may be gone while the sheet is open or the server restarts.
    const ShellPorts ports = m_ports;
    // A second press while the sheet is open or the server restarts would stack a second
    // sheet and restart the server twice; it joins nothing and does nothing.
    const std::shared_ptr<bool> busy = m_restartBusy;
    if (*busy) {
        co_return;
    }
    *busy = true;
    // Releases the flag on every way out: no sheet, a refusal, an exception or the normal end. The
    // guard owns a share of the flag, so it can do so after the shell is gone.
    const auto release = qScopeGuard([busy] { *busy = false; });
    try {
        // Named, not a temporary of the co_await: the GCC 12 coroutine rules in the README.
        const ConfirmRequest sheet = serverFailureSheet();
        // Without a sheet nobody can confirm, so the server is left alone.
        if (!ports.confirmSheet) {
            co_return;
        }
        const bool confirmed = co_await ports.confirmSheet(sheet);
        if (!confirmed) {
            co_return;
        }
        if (ports.restartServer) {
            co_await ports.restartServer();
        }
        if (!alive.expired() && ports.toast) {
            ports.toast(UiNotice::info(UiText{QStringLiteral("notifications.serverRestarted"), {}}));
        }
        if (ports.runQuickScan) {
            co_await ports.runQuickScan();
        }
    } catch (const std::exception& e) {
        qCWarning(lcShell) << "restarting the server failed:" << e.what();
        if (!alive.expired() && ports.toast) {
            ports.toast(UiNotice::failure(UiText::plain(QString::fromUtf8(e.what()))));
        }
    }
}

void ShellViewModel::select(HomeTab tab) {
    if (tab == m_tab) {
        return;
    }
    // The button depends on m_tab, so it is read before the change. Going from settings to about
    // gives None both times and emits no button signal.
    const ActionButton before = actionButton();
    m_tab = tab;
    emit currentTabChanged();
    emit titleChanged();
    if (actionButton() != before) {
        emit actionButtonChanged();
    }
    checkNarrowTab();
}

void ShellViewModel::checkNarrowTab() {
    // While a request is pending, further width or tab changes do not signal the view a second
    // time.
    if (m_powerSwitchPending || !narrow() || int(m_tab) < kBottomBarTabCount) {
        return;
    }
    m_powerSwitchPending = true;
    emit powerSwitchPendingChanged();
    emit powerSwitchRequested();
}

void ShellViewModel::setInitialized() {
    if (m_initialized) {
        return;
    }
    m_initialized = true;
    // Recorded before the signal so that the next holder change is compared with what QML has just
    // been told. The signal goes out even when the server runs, since the initialized property
    // shares it.
    m_lastServerFailed = serverFailed();
    emit serverFailedChanged();
}

} // namespace tavrimex
