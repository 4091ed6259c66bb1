/*
 * Turns a request to clear the history into a question, waits for the answer and removes entries
 * only after a yes. confirmClearHistory builds the plan at once from the texts and the current
 * state, then hands it to runClearHistory, which keeps its own copies while the dialog is open.
 * The history notifier is held by reference, so it must outlive the returned task.
 */
#include "ui/shared/clear_history.h"

#include "translations.h"

namespace tavrimex {

namespace {
// Not a coroutine, so that the predicate is no lambda temporary of a co_await: the GCC 12 coroutine rules in
// the README.
QCoro::Task<> removeDeviceEntries(PowerHistoryNotifier& history, ClearHistoryRequest request) {
    // The predicate owns the request, so it does not depend on this function's parameter, which is
    // gone once the task is returned.
    return history.removeHistoryWhere([request = std::move(request)](const PowerHistoryEntry& e) {
        return clearHistoryRemoves(request, e);
    });
}
} // namespace

std::optional<ClearHistoryPlan> planClearHistory(const Translations& texts, bool historyEmpty,
                                                 const ClearHistoryRequest& request) {
    if (historyEmpty) {
        return std::nullopt;
    }
    ClearHistoryPlan plan;
    plan.request = request;
    plan.message = texts.text(QStringLiteral("confirm.cannotBeUndone"));
    if (request.all) {
        plan.question = texts.text(QStringLiteral("confirm.clearHistory"));
        plan.doneText = texts.text(QStringLiteral("notifications.historyCleared"));
    } else {
        // The label falls back to the id, then to an empty string, so the text always gets a
        // device argument.
        const QVariantMap device{
            {QStringLiteral("device"), request.deviceLabel.value_or(request.deviceId.value_or(QString()))}};
        plan.question = texts.text(QStringLiteral("confirm.clearHistoryFor"), device);
        plan.doneText = texts.text(QStringLiteral("notifications.historyClearedFor"), device);
    }
    return plan;
}

bool clearHistoryRemoves(const ClearHistoryRequest& request, const PowerHistoryEntry& entry) {
    // Without `all`, an unset id never matches an entry whose fingerprint holds a value.
    return request.all || entry.fingerprint == request.deviceId;
}

namespace {
QCoro::Task<> nothingToClear() {
    co_return;
}

QCoro::Task<> runClearHistory(PowerHistoryNotifier& history, ClearHistoryPlan plan, ConfirmDialogFn confirm,
                              ToastFn toast, std::function<bool()> stillShown) {
    const std::optional<bool> answer = co_await confirm(plan.question, plan.message);
    // An empty optional also differs from true, so a missing answer counts as a no.
    if (answer != true) {
        co_return;
    }
    if (plan.request.all) {
        co_await history.clearHistory();
    } else {
        co_await removeDeviceEntries(history, plan.request);
    }
    // Asked only after the clear, because the view may have closed during either wait; an unset
    // `stillShown` means no toast.
    if (stillShown && stillShown() && toast) {
        toast(plan.doneText);
    }
}
} // namespace

// Not a coroutine: the texts are read now, so the caller's translations need not outlive the
// dialog (and GCC 12 mishandles a std::optional copied into a coroutine frame).
QCoro::Task<> confirmClearHistory(PowerHistoryNotifier& history, const Translations& texts,
                                  ClearHistoryRequest request, ConfirmDialogFn confirm, ToastFn toast,
                                  std::function<bool()> stillShown) {
    std::optional<ClearHistoryPlan> plan = planClearHistory(texts, history.state().isEmpty(), request);
    if (!plan) {
        return nothingToClear();
    }
    return runClearHistory(history, std::move(*plan), std::move(confirm), std::move(toast),
                           std::move(stillShown));
}

} // namespace tavrimex
