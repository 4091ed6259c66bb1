/*
 * Carries out a repeat plan and reports how it went. repeatHistoryEntry makes the plan and the
 * possible records at once, then hands them by value to the coroutine runRepeat, which asks the
 * question, awaits runStep and shows the success toast. runStep makes the backend calls, writes a
 * local record after its call has returned and shows the toasts of steps that were refused or had
 * no effect. Exceptions from the calls are caught in runRepeat and become an error toast. Every
 * toast goes through Toasts, which drops it once the page is gone.
 */
#include "ui/history/history_repeat_runner.h"

#include "translations.h"

#include <QLoggingCategory>

namespace tavrimex {

namespace {
Q_LOGGING_CATEGORY(lcHistoryRepeat, "tavrimex.ui.history.repeat")

// The two records a local repeat may write, made before anything is awaited so that no
// translation is read after the language could have changed or the page gone.
struct LocalRecords {
    PowerHistoryEntry done;
    PowerHistoryEntry nothingToStop;
};

// Keeps a reference to the ports, so it must not outlive them. Both coroutines build it over their
// own env parameter, which stays in the coroutine frame across every await.
class Toasts {
public:
    explicit Toasts(const HistoryRepeatPorts& env) : m_env(env) {}
    void info(const QString& text) const {
        if (shown() && m_env.infoToast && !text.isEmpty()) {
            m_env.infoToast(text);
        }
    }
    void error(const QString& text) const {
        if (shown() && m_env.errorToast && !text.isEmpty()) {
            m_env.errorToast(text);
        }
    }

private:
    // Evaluated anew for each toast, because the page may go during an await. Without a callback
    // the page counts as shown.
    bool shown() const { return !m_env.stillShown || m_env.stillShown(); }
    const HistoryRepeatPorts& m_env;
};

// Without a history holder the entry is dropped and the repeat still counts as done.
QCoro::Task<> record(PowerHistoryNotifier* history, PowerHistoryEntry record) {
    if (history) {
        co_await history->recordPowerHistory(std::move(record));
    }
}

// One step; true when it was carried out. Failures propagate to runRepeat.
QCoro::Task<bool> runStep(HistoryRepeatPorts env, HistoryRepeatPlan plan, LocalRecords records) {
    HistoryRepeatCommandPorts& backend = *env.commands;
    const Toasts toasts(env);
    switch (plan.step) {
    case HistoryRepeatStep::refuse:
        toasts.error(plan.errorText);
        co_return false;
    case HistoryRepeatStep::sendPowerCommand: {
        // The target is set by planOutgoing before it chooses this step, which is why it can be
        // dereferenced here.
        const bool sent = co_await backend.sendPowerCommand(plan.action, *plan.target, plan.seconds);
        if (!sent) {
            toasts.error(plan.notPairedText);
            co_return false;
        }
        co_return true;
    }
    case HistoryRepeatStep::stopRemoteKeepAwake: {
        const HistoryRepeatCommandPorts::RemoteStop stop = co_await backend.stopRemoteKeepAwake(*plan.target);
        switch (stop) {
        case HistoryRepeatCommandPorts::RemoteStop::stopped:
            co_return true;
        case HistoryRepeatCommandPorts::RemoteStop::nothingToStop:
            toasts.error(plan.notDoneText);
            co_return false;
        case HistoryRepeatCommandPorts::RemoteStop::notSent:
            toasts.error(plan.notPairedText);
            co_return false;
        }
        // Reached only by a value outside the three cases; a coroutine with a result must not run
        // off its end.
        co_return false;
    }
    case HistoryRepeatStep::wakeFavorite:
        co_await backend.wakeFavorite(*plan.favorite);
        co_return true;
    case HistoryRepeatStep::runLocalAction:
        // Awaited before the action, because afterwards this computer may be asleep or shutting
        // down. If the preparation throws, the action does not start.
        if (plan.prepareGoingAway) {
            co_await backend.prepareGoingAway(plan.action);
        }
        co_await backend.executeLocalPowerAction(plan.action);
        // A throwing action skips this line, so a failed repeat leaves no record.
        co_await record(env.history, records.done);
        co_return true;
    case HistoryRepeatStep::startLocalKeepAwake:
        co_await backend.startKeepAwake(plan.seconds.value_or(kRepeatKeepAwakeDefaultSeconds));
        co_await record(env.history, records.done);
        co_return true;
    case HistoryRepeatStep::stopLocalKeepAwake: {
        // Both answers leave a record: a stopped keep-awake is recorded as performed, one that was
        // not running as ignored.
        const bool wasRunning = co_await backend.stopKeepAwake();
        if (wasRunning) {
            co_await record(env.history, records.done);
            co_return true;
        }
        co_await record(env.history, records.nothingToStop);
        toasts.error(plan.notDoneText);
        co_return false;
    }
    }
    co_return false;
}

QCoro::Task<bool> runRepeat(HistoryRepeatPorts env, HistoryRepeatPlan plan, LocalRecords records) {
    try {
        if (plan.question) {
            // A question that cannot be asked counts as not answered with yes, so nothing runs.
            if (!env.confirm) {
                co_return false;
            }
            const std::optional<bool> answer =
                co_await env.confirm(plan.question->title, plan.question->message);
            // The answer is optional: a dialog closed without a choice (nullopt) differs from true
            // just as false does, and both end the repeat silently.
            if (answer != true) {
                co_return false;
            }
        }
        // The plan is copied, not moved, because its success text and action are still needed
        // after the step.
        const bool done = co_await runStep(env, plan, records);
        if (done) {
            Toasts(env).info(plan.successText);
        }
        co_return done;
    } catch (const std::exception& e) {
        qCWarning(lcHistoryRepeat) << "repeating" << powerActionName(plan.action) << "failed:" << e.what();
        Toasts(env).error(QString::fromUtf8(e.what()));
    }
    co_return false;
}

} // namespace

// Not a coroutine: the texts are read now, before anything is awaited.
QCoro::Task<bool> repeatHistoryEntry(const Translations& texts, HistoryRepeatInputs inputs,
                                     bool confirmPowerActions, HistoryRepeatPorts env) {
    HistoryRepeatPlan plan = planHistoryRepeat(texts, inputs, confirmPowerActions);
    LocalRecords records;
    if (plan.step == HistoryRepeatStep::runLocalAction ||
        plan.step == HistoryRepeatStep::startLocalKeepAwake ||
        plan.step == HistoryRepeatStep::stopLocalKeepAwake) {
        const Device self = env.commands ? env.commands->thisDevice() : Device{};
        // Only a started keep-awake passes its length, since the plan may have filled in the
        // default: an entry without seconds is recorded with 1800. For the other steps
        // localRepeatRecord falls back to the entry's own seconds.
        const std::optional<int> seconds =
            plan.step == HistoryRepeatStep::startLocalKeepAwake ? plan.seconds : std::nullopt;
        records.done = localRepeatRecord(texts, inputs.entry, self, PowerHistoryResult::performed,
                                         std::nullopt, seconds);
        records.nothingToStop = localRepeatRecord(texts, inputs.entry, self, PowerHistoryResult::ignored,
                                                  QStringLiteral("invalid-state"));
    }
    if (!env.commands) {
        plan.step = HistoryRepeatStep::refuse;
        plan.question.reset();
    }
    // The coroutine gets everything by value, so it holds no reference to the translations or to
    // the caller's inputs while it waits.
    return runRepeat(std::move(env), std::move(plan), std::move(records));
}

} // namespace tavrimex
