#pragma once

#include "core/providers/home_tab_notifier.h"
#include "ui/shell/shell_ports.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <memory>

namespace tavrimex {

class StateHolder;

// Below this logical width the window shows the narrow layout (app bar, drawer, three tabs
// in a bottom bar); from it on the side panel with all five tabs.
inline constexpr double kWideLayoutMinWidth = 700;
// The tabs the narrow layout's bottom bar holds (power, history, devices); settings and
// about are pushed as pages there.
inline constexpr int kBottomBarTabCount = 3;
// The side panel's entry for restarting a failed server, after the five tabs.
inline constexpr int kServerFailureEntry = 5;

bool isNarrowWidth(double width);

// What the shell reads to show whether the server runs: a holder that tells about changes
// and how to read its value. Both must outlive the view model.
struct ShellServerSource {
    StateHolder& changes;
    std::function<bool()> running;
};

// The main window's frame: the selected tab (kept in step with the home-tab holder), the
// width class, the server-failure indicator and the history page's selection flag, and
// the flow that restarts a failed server.
class ShellViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the UI context")

    Q_PROPERTY(tavrimex::ShellViewModel::Tab currentTab READ currentTabValue NOTIFY currentTabChanged)
    Q_PROPERTY(int bottomBarIndex READ bottomBarIndex NOTIFY currentTabChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(ActionButton actionButton READ actionButton NOTIFY actionButtonChanged)
    Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY windowWidthChanged)
    Q_PROPERTY(bool narrow READ narrow NOTIFY narrowChanged)
    Q_PROPERTY(bool initialized READ initialized NOTIFY serverFailedChanged)
    Q_PROPERTY(bool serverFailed READ serverFailed NOTIFY serverFailedChanged)
    Q_PROPERTY(bool historySelectionMode READ historySelectionMode WRITE setHistorySelectionMode NOTIFY
                   actionButtonChanged)
    Q_PROPERTY(bool powerSwitchPending READ powerSwitchPending NOTIFY powerSwitchPendingChanged)

public:
    // The tabs in their order (HomeTab's), the pages' and the navigation's; named apart from
    // Page's, since QML reads both without their enum's name.
    enum class Tab { PowerTab, HistoryTab, DevicesTab, SettingsTab, AboutTab };
    Q_ENUM(Tab)

    // The per-tab button at the bottom end corner.
    enum class ActionButton { None, QuickOptions, ClearHistory, AddDevice };
    Q_ENUM(ActionButton)

    // What the narrow layout pushes instead of showing a tab.
    enum class Page { Settings, About };
    Q_ENUM(Page)

    // The holders and the text source must outlive the view model.
    ShellViewModel(HomeTabNotifier& homeTab, ShellServerSource server, ShellTextSource texts,
                   ShellPorts ports, QObject* parent = nullptr);
    ~ShellViewModel() override;

    int currentTab() const { return int(m_tab); }
    Tab currentTabValue() const { return Tab(currentTab()); }
    HomeTab tab() const { return m_tab; }
    int bottomBarIndex() const;
    QString title() const { return tabLabel(int(m_tab)); }
    ActionButton actionButton() const;
    double windowWidth() const { return m_width; }
    bool narrow() const { return isNarrowWidth(m_width); }
    bool initialized() const { return m_initialized; }
    bool serverFailed() const;
    bool historySelectionMode() const { return m_historySelection; }
    bool powerSwitchPending() const { return m_powerSwitchPending; }

    void setWindowWidth(double width);
    // The history page's selection mode started or ended.
    void setHistorySelectionMode(bool selecting);

    // The label of a tab by its index; empty for an index outside the five tabs.
    Q_INVOKABLE QString tabLabel(int index) const;
    // Selects a tab (0..4) in the holder and here; other indexes are ignored.
    Q_INVOKABLE void switchTab(int index);
    // A destination chosen in the drawer (drawer true) or the side panel. The drawer pushes
    // settings and about as pages (pageRequested); the panel's failure entry restarts.
    Q_INVOKABLE void menuSelected(int index, bool drawer);
    // After the layout of the frame that found a narrow window on settings or about: goes
    // to power if that is still so. The view calls it once the frame is laid out.
    Q_INVOKABLE void applyPendingPowerSwitch();
    // The first frame was drawn: runs the post-frame start-up once.
    Q_INVOKABLE void firstFrameDrawn();
    // The warning button or the failure entry: starts confirmAndRestartServer.
    Q_INVOKABLE void restartServerFromIndicator();
    // The language changed: labels are read again.
    Q_INVOKABLE void retranslate();

    // Resets the holder to power, awaits the start-up and then marks the shell initialized;
    // a failing start-up leaves it uninitialized, so the failure indicator never shows.
    QCoro::Task<> runPostFrame();
    // Asks with the server-failure sheet; on confirmation restarts the server, toasts, and
    // runs a quick scan. The restart and the scan happen even when the shell goes meanwhile;
    // the toasts only while it is alive. A call while one runs does nothing. Never throws.
    QCoro::Task<> confirmAndRestartServer();

signals:
    void currentTabChanged();
    void titleChanged();
    void actionButtonChanged();
    void windowWidthChanged();
    void narrowChanged();
    void serverFailedChanged();
    void powerSwitchPendingChanged();
    // The narrow layout found settings or about selected; the view calls
    // applyPendingPowerSwitch after its layout.
    void powerSwitchRequested();
    void pageRequested(tavrimex::ShellViewModel::Page page);

private:
    void select(HomeTab tab);
    void checkNarrowTab();
    void setInitialized();

    HomeTabNotifier& m_homeTab;
    ShellServerSource m_server;
    ShellTextSource m_texts;
    ShellPorts m_ports;
    HomeTab m_tab = HomeTab::power;
    double m_width = 0;
    bool m_initialized = false;
    bool m_postFrameStarted = false;
    bool m_lastServerFailed = false;
    bool m_historySelection = false;
    bool m_powerSwitchPending = false;
    // Checked after every co_await: the shell may be gone when a sheet or a restart ends.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // Set while confirmAndRestartServer runs; shared so a run that outlives the shell can
    // still clear it.
    std::shared_ptr<bool> m_restartBusy = std::make_shared<bool>(false);
};

} // namespace tavrimex
