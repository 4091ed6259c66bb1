/*
 * Keeps the computer awake for a limited time by asking the host to start and stop, and publishes
 * the resulting state. Starts and stops run as jobs on one queue, and a start first stops the
 * running keep-awake. A timer ends the run through runExpiry; a refused stop leaves the state
 * active and is tried again. The queued coroutines carry a lifetime watch and test it after a wait
 * before touching the notifier, which may be destroyed meanwhile. Stops for a power action, app
 * exit or elapsed time are also written to the history.
 */
#include "network/power/keep_awake_notifier.h"

#include "core/async/settle.h"
#include "core/channel/host_channel.h"
#include "core/history/power_history_notifier.h"
#include "core/logging.h"

#include <QCoroTimer>

#include <algorithm>
#include <exception>

namespace tavrimex {

namespace {

// Fire and forget: the notifier is going away and nobody could act on the answer.
QCoro::Task<> cancelQuietly(HostChannel* channel) {
    try {
        co_await invokeRunnerMethod(*channel, ChannelMethod::cancelKeepAwake);
    } catch (...) {
    }
}

// Stops keep-awake and writes its end to the history under reason; when the host refuses,
// a failed entry under failedReason instead, and the host's error goes on to the caller.
QCoro::Task<> stopAndRecord(KeepAwakeNotifier& notifier, QString reason, QString failedReason) {
    // settle turns the exception into a value, since the failure has to be recorded before it is
    // rethrown.
    const Settled<bool> stopped = co_await settle(notifier.stopKeepAwake());
    if (stopped.failed()) {
        co_await notifier.recordKeepAwakeStop(std::move(failedReason), std::nullopt,
                                              PowerHistoryResult::failed);
        stopped.rethrow();
    }
    co_await notifier.recordKeepAwakeStop(std::move(reason));
}

} // namespace

bool isKeepAwakeActive(const KeepAwakeState& state, const QDateTime& now) {
    // A failed cancel counts as active whatever the time, since the host may still hold the
    // request. Otherwise the end is exclusive: with endsAt 12:00:00, 11:59:59 is active and
    // 12:00:00 is not.
    return state.cancelFailure.has_value() || (state.endsAt && now < *state.endsAt);
}

KeepAwakeNotifier::KeepAwakeNotifier(KeepAwakeDependencies deps, QObject* parent)
    : ValueHolder<KeepAwakeState>(KeepAwakeState{}, parent), m_deps(std::move(deps)),
      m_executor(*m_deps.channel) {
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { runExpiry(this, m_lifetime.watch()); });
}

KeepAwakeNotifier::~KeepAwakeNotifier() {
    m_timer.stop();
    // Ended before the host is released, so that queued jobs find the notifier gone and return
    // without touching it.
    m_lifetime.end();
    // Only when the host may still hold a request: an idle notifier has nothing to release,
    // unless a start is still on its way to the host.
    if (state().endsAt || state().cancelFailure || m_hostCalls->pending() > 0) {
        // Passes the channel and not the notifier, because the coroutine can outlive this object;
        // the channel must outlive the call.
        cancelQuietly(m_deps.channel);
    }
}

QDateTime KeepAwakeNotifier::now() const {
    return m_deps.clock ? m_deps.clock() : QDateTime::currentDateTime();
}

bool KeepAwakeNotifier::isActive() const {
    return isKeepAwakeActive(state(), now());
}

KeepAwakeStatus KeepAwakeNotifier::status() const {
    if (!isActive()) {
        return KeepAwakeStatus{};
    }
    const QDateTime ends = state().endsAt.value_or(now());
    return KeepAwakeStatus{ends.toMSecsSinceEpoch()};
}

QCoro::Task<> KeepAwakeNotifier::start(std::int64_t seconds, QString requester) {
    co_await startKeepAwake(seconds, std::move(requester));
}

QCoro::Task<bool> KeepAwakeNotifier::stop() {
    co_return co_await stopKeepAwake();
}

QCoro::Task<> KeepAwakeNotifier::stopBeforePowerAction(PowerAction action) {
    co_await stopKeepAwakeBeforePowerAction(action);
}

void KeepAwakeNotifier::armTimer(std::int64_t seconds) {
    // secondLength scales the wait alone: at 10 ms per second, 60 seconds become 600 ms, while
    // endsAt still counts real seconds.
    const auto interval = m_deps.secondLength * seconds;
    m_timer.start(std::chrono::duration_cast<std::chrono::milliseconds>(interval));
}

QCoro::Task<> KeepAwakeNotifier::startKeepAwake(std::int64_t seconds, std::optional<QString> requester) {
    // The local copy keeps the queue alive for the rest of this coroutine even if the notifier is
    // destroyed while waiting.
    std::shared_ptr<SerialQueue> hostCalls = m_hostCalls;
    // A plain lambda that calls a static coroutine: the arguments are copied into the coroutine's
    // frame, so it does not depend on the captures once running.
    std::function<QCoro::Task<>()> job = [self = this, alive = m_lifetime.watch(), seconds,
                                          requester = std::move(requester)]() {
        return runStart(self, alive, seconds, requester);
    };
    co_await hostCalls->enqueue<void>(std::move(job));
}

QCoro::Task<bool> KeepAwakeNotifier::stopKeepAwake() {
    std::shared_ptr<SerialQueue> hostCalls = m_hostCalls;
    std::function<QCoro::Task<bool>()> job = [self = this, alive = m_lifetime.watch()]() {
        return runStop(self, alive);
    };
    co_return co_await hostCalls->enqueue<bool>(std::move(job));
}

QCoro::Task<> KeepAwakeNotifier::runStart(KeepAwakeNotifier* self, LifetimeToken::Watch alive,
                                          std::int64_t seconds, std::optional<QString> requester) {
    if (!alive) {
        co_return;
    }
    try {
        // Calls runStop directly because this already runs as a queue job; stopKeepAwake would add
        // another job and wait for it.
        co_await runStop(self, alive);
    } catch (const std::exception& e) {
        // The host keeps the computer awake either way; the new request replaces the old.
        qCWarning(lcPowerController).noquote()
            << withError(QStringLiteral("Failed to stop the running keep awake before a new one"),
                         QString::fromUtf8(e.what()));
    }
    if (!alive) {
        co_return;
    }
    const std::int64_t clamped = std::clamp(seconds, kKeepAwakeMinSeconds, kKeepAwakeMaxSeconds);
    // No duration goes along with this call, so the timer armed below is what ends the run. When
    // the call fails, the exception goes on to the caller with the state as runStop left it.
    co_await self->m_executor.executeLocalPowerAction(PowerAction::keepAwake);
    if (!alive) {
        co_return;
    }
    const QDateTime started = self->now();
    KeepAwakeState next;
    next.startedAt = started;
    next.endsAt = started.addSecs(clamped);
    next.requester = std::move(requester);
    self->m_duration = clamped;
    self->m_expiryFailureRecorded = false;
    self->armTimer(clamped);
    // Replaces the whole state, which also clears a cancelFailure left by the stop above.
    self->publish(std::move(next));
}

QCoro::Task<bool> KeepAwakeNotifier::runStop(KeepAwakeNotifier* self, LifetimeToken::Watch alive) {
    if (!alive) {
        co_return false;
    }
    // Taken before the stop, because success publishes an empty state. The host is asked even when
    // nothing is active.
    const bool wasActive = self->isActive();
    const Settled<> stopped =
        co_await settle(self->m_executor.executeLocalPowerAction(PowerAction::keepAwakeStop));
    if (!alive) {
        co_return wasActive;
    }
    if (stopped.failed()) {
        const QString text = exceptionText(stopped.failure());
        // With nothing running, a refusal is only passed on and does not make the notifier active.
        if (self->state().endsAt || self->state().cancelFailure) {
            // The host still keeps the computer awake: stay active (peers keep seeing it)
            // and keep a timer, so an elapsed keep-awake is retried rather than forgotten.
            KeepAwakeState next = self->state();
            next.cancelFailure = text;
            // After an expiry the single-shot timer is idle and gets a retry after
            // kKeepAwakeMinSeconds; a stop that fails earlier leaves the original timer running.
            if (!self->m_timer.isActive()) {
                self->armTimer(kKeepAwakeMinSeconds);
            }
            self->publish(std::move(next));
            if (self->m_deps.appendNetworkLog) {
                self->m_deps.appendNetworkLog(QStringLiteral("[POWER] Failed to cancel keep awake: ") +
                                              logSafe(text));
            }
        }
        stopped.rethrow();
    }
    self->m_timer.stop();
    self->m_duration.reset();
    self->m_expiryFailureRecorded = false;
    self->publish(KeepAwakeState{});
    co_return wasActive;
}

QCoro::Task<> KeepAwakeNotifier::runExpiry(KeepAwakeNotifier* self, LifetimeToken::Watch alive) {
    // Read before the stop, which clears m_duration on success.
    const std::optional<std::int64_t> duration = self->m_duration;
    const Settled<bool> stopped = co_await settle(self->stopKeepAwake());
    if (!alive) {
        co_return;
    }
    if (stopped.failed()) {
        qCWarning(lcPowerController).noquote() << withError(
            QStringLiteral("Failed to stop keep awake after its time"), exceptionText(stopped.failure()));
        // One failure entry per run; the retries that follow stay in the logs.
        if (!duration || self->m_expiryFailureRecorded) {
            co_return;
        }
        self->m_expiryFailureRecorded = true;
    } else if (!duration) {
        co_return;
    } else if (self->m_deps.postInfoNotice) {
        self->m_deps.postInfoNotice(UiText{QStringLiteral("powerActions.keepAwakeElapsed"), {}});
    }
    try {
        QString reason = QStringLiteral("keep-awake-elapsed");
        // A run whose first stop fails and whose retry succeeds leaves two entries, one failed and
        // one performed.
        co_await self->recordKeepAwakeStop(std::move(reason), duration,
                                           stopped.failed() ? PowerHistoryResult::failed
                                                            : PowerHistoryResult::performed);
    } catch (const std::exception& e) {
        qCWarning(lcPowerController).noquote() << withError(
            QStringLiteral("Failed to record the end of keep awake"), QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> KeepAwakeNotifier::stopKeepAwakeBeforePowerAction(PowerAction action) {
    // A refused stop throws out of here, unlike on exit, where it is logged and dropped.
    if (!isGoingAway(action) || !isActive()) {
        co_return;
    }
    QString reason = QStringLiteral("power-action");
    QString failedReason = QStringLiteral("request-failed");
    co_await stopAndRecord(*this, std::move(reason), std::move(failedReason));
}

QCoro::Task<> KeepAwakeNotifier::stopKeepAwakeOnExit() {
    try {
        if (!isActive()) {
            co_return;
        }
        QString reason = QStringLiteral("app-exit");
        // Copied before reason is moved from. Both outcomes carry the same reason here, and the
        // result field tells them apart.
        QString failedReason = reason;
        co_await stopAndRecord(*this, std::move(reason), std::move(failedReason));
    } catch (const std::exception& e) {
        qCWarning(lcTrayHelper).noquote() << withError(
            QStringLiteral("Failed to stop keep awake while exiting"), QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> KeepAwakeNotifier::recordKeepAwakeStop(QString reason, std::optional<std::int64_t> seconds,
                                                     PowerHistoryResult result) {
    if (!m_deps.history) {
        co_return;
    }
    // Device details and label come from optional callbacks; without them the entry gets a default
    // Device and a fixed label.
    const Device self = m_deps.thisDevice ? m_deps.thisDevice() : Device{};
    PowerHistoryEntry record;
    record.action = PowerAction::keepAwakeStop;
    record.direction = PowerHistoryDirection::local;
    record.result = result;
    record.alias = m_deps.thisDeviceLabel ? m_deps.thisDeviceLabel() : QStringLiteral("This Device");
    record.deviceType = self.deviceType;
    record.ip = self.ip;
    if (seconds) {
        record.seconds = int(*seconds);
    }
    record.reason = std::move(reason);
    co_await m_deps.history->recordPowerHistory(std::move(record));
}

} // namespace tavrimex
