/*
 * Keeps one power sheet current: repaint() turns facts() into tiles through the panel rules, and
 * refreshes and setters change the state behind those facts. start() makes the first query and
 * runs the ticker; each tick moves the countdown and, once the last refresh is old enough, asks
 * the peer through the query port or reads this computer's own state. A peer that answers is
 * renewed in the registry, while one silent on both queries is rechecked. Coroutines that touch
 * members after a wait first test a liveness token, and running flags keep refresh steps from
 * overlapping.
 */
#include "ui/power/power_panel_view_model.h"

#include "core/async/detach.h"
#include "network/power/keep_awake_notifier.h"
#include "translations.h"
#include "ui/power/power_panel_query_ports.h"
#include "ui/power/power_tab_rows.h"
#include "ui/shared/power_sources.h"

namespace tavrimex {

PowerPanelViewModel::PowerPanelViewModel(PowerPanelPorts context, FavoriteDevice favorite,
                                         std::optional<Device> device, bool isThisDevice, QObject* parent)
    : QObject(parent), m_ctx(std::move(context)), m_favorite(std::move(favorite)),
      m_device(std::move(device)), m_isThisDevice(isThisDevice) {
    // Q_ASSERT checks nothing in release builds, so the caller must really supply sources, queries
    // and texts; only the clock may stay unset.
    Q_ASSERT(m_ctx.sources && m_ctx.queries && m_ctx.texts);
    m_ticker.setInterval(m_ctx.tickInterval);
    connect(&m_ticker, &QTimer::timeout, this, &PowerPanelViewModel::onPanelTick);
    if (!m_isThisDevice) {
        // The stored favourite (permissions, MAC addresses, name) and the registry decide
        // what the sheet offers, so either change redraws it.
        connect(m_ctx.sources, &PowerSources::favoritesChanged, this, &PowerPanelViewModel::repaint);
        connect(m_ctx.sources, &PowerSources::nearbyChanged, this, &PowerPanelViewModel::repaint);
    }
    repaint();
}

PowerPanelViewModel::~PowerPanelViewModel() = default;

QDateTime PowerPanelViewModel::now() const {
    return m_ctx.clock ? m_ctx.clock() : QDateTime::currentDateTimeUtc();
}

FavoriteDevice PowerPanelViewModel::selectedFavorite() const {
    if (m_isThisDevice) {
        return m_favorite;
    }
    for (const FavoriteDevice& f : m_ctx.sources->favorites()) {
        if (sameFingerprintIgnoringCase(m_favorite.fingerprint, f.fingerprint)) {
            return f;
        }
    }
    // The favourite may have been removed while the sheet is open; the copy given to the
    // constructor then still supplies title and permissions.
    return m_favorite;
}

std::optional<Device> PowerPanelViewModel::onlineEndpoint() const {
    if (m_isThisDevice) {
        return m_device;
    }
    const QString fingerprint = selectedFavorite().fingerprint;
    for (const Device& d : m_ctx.sources->nearbyDevices()) {
        if (sameFingerprintIgnoringCase(fingerprint, d.fingerprint)) {
            return d;
        }
    }
    return std::nullopt;
}

PanelFacts PowerPanelViewModel::facts() const {
    PanelFacts f;
    f.favorite = selectedFavorite();
    f.isThisDevice = m_isThisDevice;
    f.online = m_isThisDevice || onlineEndpoint().has_value();
    f.displayState = m_displayState;
    f.keepAwakeStatus = m_keepAwakeStatus;
    f.displayBusy = m_displayBusy;
    f.keepAwakeBusy = m_keepAwakeBusy;
    return f;
}

bool PowerPanelViewModel::isActionEnabled(PowerAction action) const {
    return tavrimex::isActionEnabled(facts(), action);
}

bool PowerPanelViewModel::isActionEnabledAt(int actionIndex) const {
    // The index counts into kAllPowerActions, not into the tiles on screen, and a value out of
    // range simply reads as disabled.
    if (actionIndex < 0 || actionIndex >= int(kAllPowerActions.size())) {
        return false;
    }
    return isActionEnabled(kAllPowerActions[std::size_t(actionIndex)]);
}

PowerPanelViewModel::ViewState PowerPanelViewModel::viewState() const {
    return m_isThisDevice || onlineEndpoint() ? ViewState::actionGrid : ViewState::wakeOnly;
}

QString PowerPanelViewModel::title() const {
    return selectedFavorite().displayName();
}

PowerPanelViewModel::DisplayState PowerPanelViewModel::displayStateValue() const {
    if (!m_displayState) {
        return DisplayState::unknown;
    }
    return *m_displayState ? DisplayState::on : DisplayState::off;
}

QString PowerPanelViewModel::keepAwakeRemainingText() const {
    if (!keepAwakeActive()) {
        return QString();
    }
    return formatKeepAwakeRemaining(m_ctx.texts(), keepAwakeRemaining(m_keepAwakeStatus, now()));
}

void PowerPanelViewModel::repaint() {
    // After dispose() the setters still store their values, but the tiles stay as they are and no
    // signal goes out.
    if (!m_shown) {
        return;
    }
    // One snapshot and one time serve all tiles of a repaint, so their states and countdown belong
    // to the same moment.
    const PanelFacts f = facts();
    const Translations& texts = m_ctx.texts();
    const QDateTime at = now();
    QList<ActionTile> tiles;
    if (viewState() == ViewState::actionGrid) {
        for (PowerAction action : onlineGridActions()) {
            tiles.push_back(actionTileFor(action, f, texts, at));
        }
    } else {
        tiles.push_back(actionTileFor(PowerAction::wake, f, texts, at));
    }
    m_tiles.setTiles(std::move(tiles));
    emit stateChanged();
}

void PowerPanelViewModel::setDisplayState(std::optional<bool> state) {
    m_displayState = state;
    repaint();
}

void PowerPanelViewModel::setKeepAwakeStatus(std::optional<RemoteKeepAwakeStatus> status) {
    m_keepAwakeStatus = std::move(status);
    repaint();
}

void PowerPanelViewModel::setDisplayBusy(bool busy) {
    m_displayBusy = busy;
    repaint();
}

void PowerPanelViewModel::setKeepAwakeBusy(bool busy) {
    m_keepAwakeBusy = busy;
    repaint();
}

void PowerPanelViewModel::start() {
    if (m_refreshStarted) {
        return;
    }
    // The flag is not cleared again, so start() after dispose() does not revive the sheet.
    m_refreshStarted = true;
    // Only this first refresh passes true: a peer missing from the registry gets one direct
    // recheck on opening, and later ticks leave it alone.
    refreshPanelStatus(true);
    m_ticker.start();
}

void PowerPanelViewModel::dispose() {
    m_ticker.stop();
    if (m_shown) {
        m_shown = false;
        emit shownChanged();
    }
}

void PowerPanelViewModel::closePowerSheet() {
    if (m_shown) {
        // This only asks the view to close; m_shown changes in dispose().
        emit closeRequested();
    }
}

void PowerPanelViewModel::onPanelTick() {
    if (!m_shown) {
        return;
    }
    if (keepAwakeActive()) {
        // A countdown that has run out makes the status inactive right here, so the tile leaves
        // "Stop" without waiting for the next query.
        if (keepAwakeRemaining(m_keepAwakeStatus, now()) <= std::chrono::milliseconds(0)) {
            m_keepAwakeStatus = RemoteKeepAwakeStatus{false, std::nullopt};
        }
        repaint();
    }
    if (m_lastRefresh) {
        // With the default refreshAge of 10000 ms, an age of 9000 returns below and an age of
        // 10000 queries again.
        const qint64 age = m_lastRefresh->msecsTo(now());
        // A clock set back makes the age negative; waiting for it to catch up could stall
        // the refresh for hours, so that counts as due.
        if (age >= 0 && age < m_ctx.refreshAge.count()) {
            return;
        }
    }
    refreshPanelStatus(false);
}

void PowerPanelViewModel::refreshPanelStatus(bool recheckWhenOffline) {
    // Stamped when the refresh begins, not when it ends, so a slow or failing query is not
    // repeated on every tick.
    m_lastRefresh = now();
    if (m_isThisDevice) {
        detach(refreshPanelDeviceState());
        return;
    }
    if (std::optional<Device> device = onlineEndpoint()) {
        detach(refreshPeerStatus(*device));
    } else if (recheckWhenOffline) {
        detach(recheckSelectedDevice());
    }
}

QCoro::Task<PeerQueryResult<bool>>
PowerPanelViewModel::fetchPanelDisplayStatus(std::optional<Device> device) {
    if (!device) {
        co_return PeerQueryResult<bool>{};
    }
    // Copied before the wait because the view model may be destroyed meanwhile, while the ports
    // outlive it.
    PowerPanelQueryPorts* queries = m_ctx.queries;
    PeerQueryResult<bool> result;
    try {
        result = co_await queries->fetchDisplayStatus(*device);
    } catch (...) {
        co_return PeerQueryResult<bool>{};
    }
    // An answer counts for the registry even if the sheet has closed in the meantime.
    if (result.answered) {
        queries->upsertDevice(*device);
    }
    co_return result;
}

QCoro::Task<PeerQueryResult<RemoteKeepAwakeStatus>>
PowerPanelViewModel::fetchPanelKeepAwakeStatus(std::optional<Device> device) {
    if (!device) {
        co_return PeerQueryResult<RemoteKeepAwakeStatus>{};
    }
    PowerPanelQueryPorts* queries = m_ctx.queries;
    PeerQueryResult<RemoteKeepAwakeStatus> result;
    try {
        result = co_await queries->fetchKeepAwakeStatus(*device);
    } catch (...) {
        co_return PeerQueryResult<RemoteKeepAwakeStatus>{};
    }
    // As in fetchPanelDisplayStatus, only locals are used after the wait, so this holds when the
    // view model is gone.
    if (result.answered) {
        queries->upsertDevice(*device);
    }
    co_return result;
}

QCoro::Task<> PowerPanelViewModel::refreshPeerStatus(Device device) {
    // A peer that takes longer than refreshAge to answer would otherwise collect parallel
    // refreshes; the newer one is skipped.
    if (m_statusRefreshRunning) {
        co_return;
    }
    m_statusRefreshRunning = true;
    const auto alive = token();
    PowerPanelQueryPorts* queries = m_ctx.queries;
    try {
        // A query is sent only if its action is enabled; for keep-awake, permission to either
        // start or stop is enough.
        const bool askDisplay = isActionEnabled(PowerAction::displayOff);
        const bool askKeepAwake =
            isActionEnabled(PowerAction::keepAwake) || isActionEnabled(PowerAction::keepAwakeStop);
        // Both run at once; a query not asked counts as no result.
        auto displayTask = fetchPanelDisplayStatus(askDisplay ? std::optional<Device>(device) : std::nullopt);
        auto keepAwakeTask =
            fetchPanelKeepAwakeStatus(askKeepAwake ? std::optional<Device>(device) : std::nullopt);
        const PeerQueryResult<bool> display = co_await displayTask;
        const PeerQueryResult<RemoteKeepAwakeStatus> keepAwake = co_await keepAwakeTask;
        // Once the view model is gone, not even the running flag may be written.
        if (!alive.alive()) {
            co_return;
        }
        // Closed but still alive: the flag is released, the answers are dropped and no recheck
        // follows.
        if (!m_shown) {
            m_statusRefreshRunning = false;
            co_return;
        }
        // A missing value never overwrites a known one: with the display known as on, an empty
        // display.value and a new keep-awake value, only keep-awake changes, in a single repaint.
        const bool displayDiffers = display.value && display.value != m_displayState;
        const bool keepAwakeDiffers = keepAwake.value && keepAwake.value != m_keepAwakeStatus;
        if (displayDiffers || keepAwakeDiffers) {
            if (display.value) {
                m_displayState = display.value;
            }
            if (keepAwake.value) {
                m_keepAwakeStatus = keepAwake.value;
            }
            repaint();
        }
        if (display.answered || keepAwake.answered) {
            queries->upsertDevice(device);
        } else {
            co_await recheckThroughGuard(device);
            if (!alive.alive()) {
                co_return;
            }
        }
    } catch (...) {
        // A failed refresh changes nothing on screen; the next tick tries again.
    }
    // Also reached after an exception, so a failed refresh cannot leave the flag set and block all
    // later ones.
    if (alive.alive()) {
        m_statusRefreshRunning = false;
    }
}

QCoro::Task<> PowerPanelViewModel::recheckThroughGuard(Device device) {
    // Shared by the recheck on opening and the one after a silent refresh, so the two never run at
    // once.
    if (m_recheckRunning) {
        co_return;
    }
    m_recheckRunning = true;
    const auto alive = token();
    PowerPanelQueryPorts* queries = m_ctx.queries;
    try {
        // No answer drops the device from the registry, which turns the sheet to wake-only.
        co_await queries->recheckDevice(device);
    } catch (...) {
    }
    // The returned bool is not needed, since a registry change reaches the sheet through
    // nearbyChanged. The flag is released after a failure too.
    if (alive.alive()) {
        m_recheckRunning = false;
    }
}

QCoro::Task<> PowerPanelViewModel::recheckSelectedDevice() {
    // The registry does not list the peer at this point, so the device to ask is built from the
    // favourite's stored address.
    const FavoriteDevice favorite = selectedFavorite();
    co_await recheckThroughGuard(deviceFromFavorite(favorite, favorite.ip));
}

RemoteKeepAwakeStatus PowerPanelViewModel::keepAwakeStatusOfThisDevice() const {
    const KeepAwakeState& state = m_ctx.sources->keepAwake();
    // The end time is passed on even when the state is inactive, so readers must check `active`
    // first.
    return RemoteKeepAwakeStatus{isKeepAwakeActive(state, now()), state.endsAt};
}

QCoro::Task<std::optional<RemoteKeepAwakeStatus>> PowerPanelViewModel::fetchSelectedKeepAwakeStatus() {
    if (m_isThisDevice) {
        co_return keepAwakeStatusOfThisDevice();
    }
    // An offline peer has no endpoint and query exceptions are caught inside, so both end in a
    // default result instead of a throw.
    const PeerQueryResult<RemoteKeepAwakeStatus> result =
        co_await fetchPanelKeepAwakeStatus(onlineEndpoint());
    co_return result.value;
}

QCoro::Task<> PowerPanelViewModel::refreshLocalDisplay() {
    if (!isActionEnabled(PowerAction::displayOff) || m_displayQueryRunning) {
        co_return;
    }
    m_displayQueryRunning = true;
    const auto alive = token();
    PowerPanelQueryPorts* queries = m_ctx.queries;
    std::optional<bool> value;
    // A failure is kept apart from an empty answer: none from the host resets the state to
    // unknown, while an exception leaves the last known state standing.
    bool failed = false;
    try {
        value = co_await queries->queryDisplayOn();
    } catch (...) {
        failed = true;
    }
    if (!alive.alive()) {
        co_return;
    }
    m_displayQueryRunning = false;
    if (!failed && m_shown && value != m_displayState) {
        m_displayState = value;
        repaint();
    }
}

QCoro::Task<> PowerPanelViewModel::refreshPanelDeviceState() {
    // The display query runs while the keep-awake state, which this computer holds itself,
    // is read at once.
    auto display = refreshLocalDisplay();
    if ((isActionEnabled(PowerAction::keepAwake) || isActionEnabled(PowerAction::keepAwakeStop)) &&
        !m_keepAwakeQueryRunning) {
        // No wait lies between setting and clearing this flag, so it only stops a nested refresh,
        // such as one begun from a stateChanged slot.
        m_keepAwakeQueryRunning = true;
        m_keepAwakeStatus = keepAwakeStatusOfThisDevice();
        repaint();
        m_keepAwakeQueryRunning = false;
    }
    // Nothing of the view model is used after this wait, so no liveness check follows.
    co_await display;
}

} // namespace tavrimex
