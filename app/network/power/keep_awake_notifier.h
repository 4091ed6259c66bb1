#pragma once

#include "core/async/lifetime_token.h"
#include "core/async/serial_queue.h"
#include "core/history/power_history_entry.h"
#include "core/providers/ui_text.h"
#include "core/records/device.h"
#include "core/state_holder.h"
#include "network/power/local_power.h"
#include "network/power/local_power_executor.h"

#include <QDateTime>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tavrimex {

class HostChannel;
class PowerHistoryNotifier;

// Keep-awake as the app keeps it; idle = every field empty. The host only holds the
// request ("keepAwake" until "cancelKeepAwake"); the times live here.
struct KeepAwakeState {
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> endsAt;
    // Display name of the peer that asked for it; nothing when started on this device.
    std::optional<QString> requester;
    // The host refused to let go of keep-awake: its message. While set, the computer is
    // still kept awake, so keep-awake counts as active and the next stop tries again.
    std::optional<QString> cancelFailure;

    bool operator==(const KeepAwakeState&) const = default;
};

// Active while its end lies ahead, and as long as the host still holds it after a
// failed cancel.
bool isKeepAwakeActive(const KeepAwakeState& state, const QDateTime& now);

struct KeepAwakeDependencies {
    // Must outlive the notifier.
    HostChannel* channel = nullptr;
    PowerHistoryNotifier* history = nullptr;
    std::function<void(UiText)> postInfoNotice;
    std::function<void(const QString&)> appendNetworkLog;
    // The current language's label of this device ("This Device").
    std::function<QString()> thisDeviceLabel;
    // The this-device view: its type and address go into the history entries.
    std::function<Device()> thisDevice;
    // The wall clock when unset.
    std::function<QDateTime()> clock;
    // The length of one keep-awake second on the timer; tests shorten it.
    std::chrono::milliseconds secondLength{1000};
};

// keepAwakeProvider: keeps the computer and its display awake for a bounded time and ends
// it when the time is up, before a going-away action and at exit, writing each end to the
// history. One per provider container; used only from the app's event loop.
class KeepAwakeNotifier : public ValueHolder<KeepAwakeState>, public KeepAwakeControl {
public:
    explicit KeepAwakeNotifier(KeepAwakeDependencies deps, QObject* parent = nullptr);
    ~KeepAwakeNotifier() override;

    // KeepAwakeControl, for a peer's requests.
    KeepAwakeStatus status() const override;
    QCoro::Task<> start(std::int64_t seconds, QString requester) override;
    QCoro::Task<bool> stop() override;
    QCoro::Task<> stopBeforePowerAction(PowerAction action) override;

    bool isActive() const;
    LocalPowerExecutor& executor() { return m_executor; }

    // Ends any running keep-awake without an entry, clamps the duration to 60..86400 whole
    // seconds, asks the host and starts the expiry timer. A host failure leaves no timer.
    QCoro::Task<> startKeepAwake(std::int64_t seconds, std::optional<QString> requester);
    QCoro::Task<> startKeepAwake(std::int64_t seconds) { return startKeepAwake(seconds, std::nullopt); }
    // Whether keep-awake was active. The host is asked even when nothing was active. When
    // the host refuses, keep-awake stays as it was (timer and times kept, the failure in
    // the state) and the error is thrown.
    QCoro::Task<bool> stopKeepAwake();
    // Before sleep, restart, shutdown or logout while active: stops and records
    // "power-action"; a failed stop is recorded ("request-failed") and thrown.
    QCoro::Task<> stopKeepAwakeBeforePowerAction(PowerAction action);
    // At app exit or system terminate; never throws, failures are recorded and logged.
    QCoro::Task<> stopKeepAwakeOnExit();
    QCoro::Task<> recordKeepAwakeStop(QString reason, std::optional<std::int64_t> seconds = std::nullopt,
                                      PowerHistoryResult result = PowerHistoryResult::performed);

private:
    QDateTime now() const;
    void armTimer(std::int64_t seconds);
    static QCoro::Task<> runExpiry(KeepAwakeNotifier* self, LifetimeToken::Watch alive);
    static QCoro::Task<> runStart(KeepAwakeNotifier* self, LifetimeToken::Watch alive, std::int64_t seconds,
                                  std::optional<QString> requester);
    static QCoro::Task<bool> runStop(KeepAwakeNotifier* self, LifetimeToken::Watch alive);

    KeepAwakeDependencies m_deps;
    LocalPowerExecutor m_executor;
    QTimer m_timer;
    std::optional<std::int64_t> m_duration;
    bool m_expiryFailureRecorded = false;
    LifetimeToken m_lifetime;
    // Starts and stops reach the host one at a time, in call order: a stop that overtook a
    // start still waiting for the host would leave this side active while the host let go.
    // Shared, so a queued call can still finish its turn after the notifier has gone.
    std::shared_ptr<SerialQueue> m_hostCalls = std::make_shared<SerialQueue>();
};

} // namespace tavrimex
