#pragma once

#include "core/async/lifetime_token.h"
#include "ui/power/power_action_tile_model.h"
#include "ui/power/power_panel_rules.h"
#include "ui/shared/text_source.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tavrimex {

class PowerPanelQueryPorts;
class PowerSources;

struct PowerPanelPorts {
    // Both must outlive the view model.
    PowerSources* sources = nullptr;
    PowerPanelQueryPorts* queries = nullptr;
    TextSource texts;
    // The wall clock when unset.
    std::function<QDateTime()> clock;
    std::chrono::milliseconds tickInterval{1000};
    // A tick asks the device again once its last query is at least this old.
    std::chrono::milliseconds refreshAge{10000};
};

// The state and rules of one power sheet: which actions its device offers and why not,
// the display and keep-awake toggles, the live countdown, and the refresh that keeps them
// fresh while the sheet is open (a repaint every tick, a new query when the last one is
// old enough). Each refresh step runs at most once at a time. Work still running when the
// sheet closes completes, but touches nothing of the sheet any more.
class PowerPanelViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(tavrimex::PowerPanelViewModel::ViewState viewState READ viewState NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(bool isThisDevice READ isThisDevice CONSTANT)
    Q_PROPERTY(bool wakeOnly READ wakeOnly NOTIFY stateChanged)
    Q_PROPERTY(
        tavrimex::PowerPanelViewModel::DisplayState displayState READ displayStateValue NOTIFY stateChanged)
    Q_PROPERTY(bool keepAwakeActive READ keepAwakeActive NOTIFY stateChanged)
    Q_PROPERTY(QString keepAwakeRemainingText READ keepAwakeRemainingText NOTIFY stateChanged)
    Q_PROPERTY(bool displayBusy READ displayBusy NOTIFY stateChanged)
    Q_PROPERTY(bool keepAwakeBusy READ keepAwakeBusy NOTIFY stateChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(tavrimex::PowerActionTileModel* tiles READ tiles CONSTANT)

public:
    // The online grid of actions, or (a paired device off the network) the wake tile alone.
    enum class ViewState { actionGrid, wakeOnly };
    Q_ENUM(ViewState)
    enum class DisplayState { unknown, on, off };
    Q_ENUM(DisplayState)

    // `favorite` is the tapped row's (for this computer the this-computer favourite),
    // `device` its online Device when it had one.
    PowerPanelViewModel(PowerPanelPorts context, FavoriteDevice favorite, std::optional<Device> device,
                        bool isThisDevice, QObject* parent = nullptr);
    ~PowerPanelViewModel() override;

    ViewState viewState() const;
    bool wakeOnly() const { return viewState() == ViewState::wakeOnly; }
    QString title() const;
    bool isThisDevice() const { return m_isThisDevice; }
    DisplayState displayStateValue() const;
    std::optional<bool> displayState() const { return m_displayState; }
    const std::optional<RemoteKeepAwakeStatus>& keepAwakeStatus() const { return m_keepAwakeStatus; }
    bool keepAwakeActive() const { return isKeepAwakeStatusActive(m_keepAwakeStatus); }
    // The countdown while keep-awake is active, else empty.
    QString keepAwakeRemainingText() const;
    bool displayBusy() const { return m_displayBusy; }
    bool keepAwakeBusy() const { return m_keepAwakeBusy; }
    bool shown() const { return m_shown; }
    PowerActionTileModel* tiles() { return &m_tiles; }
    // The holder values the sheet reads (the power action flow reads the settings there).
    const PowerSources& sources() const { return *m_ctx.sources; }
    const Translations& texts() const { return m_ctx.texts(); }

    // Read anew at each call: the stored favourite with this fingerprint (any letter case),
    // and the registry's device with it (none = offline). This computer keeps its own.
    FavoriteDevice selectedFavorite() const;
    std::optional<Device> onlineEndpoint() const;
    PanelFacts facts() const;
    bool isActionEnabled(PowerAction action) const;
    Q_INVOKABLE bool isActionEnabledAt(int actionIndex) const;

    // Once, when the sheet is first shown: the first query, then the ticker.
    Q_INVOKABLE void start();
    // The sheet closed: the ticker stops and nothing is repainted any more.
    Q_INVOKABLE void dispose();
    // Closes the sheet while it is shown (the view closes its route on closeRequested).
    void closePowerSheet();
    void onPanelTick();
    // The keep-awake state as the flow and the refresh read it: the peer's answer, or this
    // computer's own state. None when the peer gave none.
    QCoro::Task<std::optional<RemoteKeepAwakeStatus>> fetchSelectedKeepAwakeStatus();

    // For the power action flow, which owns the busy flags' meaning.
    void setDisplayState(std::optional<bool> state);
    void setKeepAwakeStatus(std::optional<RemoteKeepAwakeStatus> status);
    void setDisplayBusy(bool busy);
    void setKeepAwakeBusy(bool busy);

    // For tests and diagnostics.
    bool tickerRunning() const { return m_ticker.isActive(); }
    std::optional<QDateTime> lastRefresh() const { return m_lastRefresh; }

public slots:
    void retranslate() { repaint(); }

signals:
    void stateChanged();
    void shownChanged();
    void closeRequested();

private:
    QDateTime now() const;
    LifetimeToken::Watch token() const { return m_alive.watch(); }
    void repaint();
    void refreshPanelStatus(bool recheckWhenOffline);
    QCoro::Task<> refreshPeerStatus(Device device);
    QCoro::Task<PeerQueryResult<bool>> fetchPanelDisplayStatus(std::optional<Device> device);
    QCoro::Task<PeerQueryResult<RemoteKeepAwakeStatus>>
    fetchPanelKeepAwakeStatus(std::optional<Device> device);
    QCoro::Task<> recheckThroughGuard(Device device);
    QCoro::Task<> recheckSelectedDevice();
    QCoro::Task<> refreshPanelDeviceState();
    QCoro::Task<> refreshLocalDisplay();
    RemoteKeepAwakeStatus keepAwakeStatusOfThisDevice() const;

    PowerPanelPorts m_ctx;
    FavoriteDevice m_favorite;
    std::optional<Device> m_device;
    bool m_isThisDevice = false;

    std::optional<bool> m_displayState;
    std::optional<RemoteKeepAwakeStatus> m_keepAwakeStatus;
    bool m_displayBusy = false;
    bool m_keepAwakeBusy = false;
    bool m_refreshStarted = false;
    bool m_displayQueryRunning = false;
    bool m_keepAwakeQueryRunning = false;
    bool m_statusRefreshRunning = false;
    bool m_recheckRunning = false;
    bool m_shown = true;
    std::optional<QDateTime> m_lastRefresh;
    QTimer m_ticker;
    PowerActionTileModel m_tiles;
    // Coroutines check it after every wait: the sheet may be gone.
    LifetimeToken m_alive;
};

} // namespace tavrimex
